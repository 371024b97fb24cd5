// The language files shipped in the Z4MERIX folder beside the programs: the English file names
// every dialog text and message in plain English that fits its box, and the shipped settings
// keep the built-in Chinese texts by default and select English with tag 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_paths.h"
#include "app/message_table.h"
#include "app/platform.h"
#include "app/profile.h"
#include "app/text_service.h"
#include "resources/dialog_template.h"
#include "resources/message_ids.h"
#include "temp_folder.h"
#include "text_fit.h"

namespace merix {
namespace {

// The folder the build copies next to the programs, where start-up looks for it.
std::string shippedFolder() {
    return programFolder(runningProgramPath()) + "Z4MERIX/";
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool plainEnglish(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return text.find("\xCE\xBC") != std::string_view::npos;  // only the micro sign
    }
    return true;
}

TEST(EnglishLanguageFile, NamesEveryDialogTextInEnglishThatFits) {
    const TextService english(shippedFolder() + "Z4MERIX_L.en");
    for (const ui::DialogTemplate* d : ui::dialogTemplates()) {
        const TextService::DialogTexts texts = english.dialogTexts(d->id);
        ASSERT_TRUE(texts.title.has_value()) << d->id;
        EXPECT_TRUE(plainEnglish(*texts.title)) << d->id;
        EXPECT_FALSE(texts.controls.contains(ui::kNoId)) << d->id << ": -1 renames every frame";
        for (const ui::ControlTemplate& c : d->controls) {
            if (c.text.empty())
                continue;
            const auto it = texts.controls.find(c.id);
            ASSERT_NE(it, texts.controls.end()) << "IDD" << d->id << "_" << c.id;
            EXPECT_TRUE(plainEnglish(it->second)) << it->second;
            EXPECT_TRUE(ui::test::textFits(it->second, c, d->font))
                << "IDD" << d->id << "_" << c.id << "=" << it->second;
        }
    }
}

TEST(EnglishLanguageFile, NamesEveryMessage) {
    const auto file = readProfileFile(shippedFolder() + "Z4MERIX_L.en");
    ASSERT_TRUE(file.has_value());
    const ProfileSection messages(file->utf8, file->source, "Msg");
    for (const BuiltInMessage& m : builtInMessages()) {
        const auto text = messages.value("MSG" + std::to_string(m.id));
        ASSERT_TRUE(text.has_value()) << m.id;
        EXPECT_TRUE(plainEnglish(*text)) << m.id << " " << *text;
        // Formats keep their arguments, and no value pretends to hold a line break.
        EXPECT_EQ(std::ranges::count(*text, '%'), std::ranges::count(m.text, '%')) << m.id;
        EXPECT_EQ(text->find("\\r\\n"), std::string::npos) << m.id;
    }
    EXPECT_EQ(messages.value("MSG1080"), "Noto Sans CJK SC");  // a face the package installs
    const TextService english(shippedFolder() + "Z4MERIX_L.en");
    EXPECT_EQ(english.loadMessage(msg::kWriteDone), "Written successfully!");
    // The About entry of the window menu never comes from the file.
    EXPECT_EQ(english.loadMessage(msg::kAboutMenuEntry), builtInMessage(msg::kAboutMenuEntry));
}

// Copies the shipped folder beside a program in a fresh folder, with the given language tag.
class ShippedSettings : public ::testing::Test {
  protected:
    AppPaths startWithTag(std::string_view tag) {
        for (const auto& entry : std::filesystem::directory_iterator(shippedFolder())) {
            std::string bytes = readWhole(entry.path());
            const std::string name = entry.path().filename().string();
            if (name == "Z4MERIX.ini" && !tag.empty()) {
                const std::size_t at = bytes.find("Language Type=0");
                EXPECT_NE(at, std::string::npos);
                bytes.replace(at, 15, "Language Type=" + std::string(tag));
            }
            folder.write("Z4MERIX/" + name, bytes);
        }
        return resolveAppPaths(folder.path().string() + "/Z4-MERIX");
    }
    test::TempFolder folder;
};

TEST_F(ShippedSettings, TheDefaultTagKeepsTheBuiltInTexts) {
    const AppPaths paths = startWithTag({});
    ASSERT_TRUE(std::filesystem::exists(nativePath(paths.languagePath))) << paths.languagePath;
    const TextService texts(paths.languagePath);
    for (const BuiltInMessage& m : builtInMessages())
        EXPECT_EQ(texts.loadMessage(m.id), m.text) << m.id;
    for (const ui::DialogTemplate* d : ui::dialogTemplates()) {
        const TextService::DialogTexts dialog = texts.dialogTexts(d->id);
        EXPECT_FALSE(dialog.title.has_value()) << d->id;
        EXPECT_TRUE(dialog.controls.empty()) << d->id;
    }
}

TEST_F(ShippedSettings, TagOneSelectsEnglish) {
    const AppPaths paths = startWithTag("1");
    EXPECT_TRUE(paths.languagePath.ends_with("Z4MERIX_L.en")) << paths.languagePath;
    const TextService texts(paths.languagePath);
    EXPECT_EQ(texts.loadMessage(msg::kConnected), "Connected");
    EXPECT_EQ(texts.dialogTexts(102).controls.at(1071), "Write to PLC");
}

}  // namespace
}  // namespace merix
