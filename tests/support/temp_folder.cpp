/*
 * Creates a randomly named folder for a test, hands out paths inside it and deletes the whole tree
 * on destruction. Writing into the folder goes through writeFile(), whose false becomes a test
 * failure there; called directly, the two file functions report by return value alone.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace merix::test {

// A name nobody else uses: create_directory fails on one that exists, so the loop picks anew.
TempFolder::TempFolder() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::filesystem::temp_directory_path(error) /
                ("merix-test-" + std::to_string(generator() % 1000000000000));
        // False means that the name is taken or that creation failed; either way another name is
        // tried, up to 100 times.
        if (std::filesystem::create_directory(path_, error))
            return;
    }
    ADD_FAILURE() << "cannot create a folder like " << path_ << ": " << error.message();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(std::string_view relative) const {
    return (path_ / relative).string();
}

std::filesystem::path TempFolder::write(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    if (!writeFile(target, bytes))
        ADD_FAILURE() << "cannot write " << target;
    return target;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing first lets a late write error show in the result, as does a file that did not open.
    return bool(out.flush());
}

}  // namespace merix::test
