#pragma once
// The file format of the Linux registry store: a small hive of keys holding string values.
//
//   wrensetup-registry 1
//   key "SOFTWARE\Vantor Engineering, Inc."
//   key "SOFTWARE\Vantor Engineering, Inc.\ZELTools"
//   sz "InstallList" "ab%00"
//
// One record per line, each line ending in LF. A `sz` record is a string value of the key named
// by the `key` record above it; its data is stored as written, the terminating zero included.
// Quoted fields escape '%', '"', control bytes and DEL as %XX; every other byte stands for
// itself. Key paths and value names compare without regard to ASCII case, as in the registry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merix::wrensetup {

struct StoredValue {
    std::string name;
    std::string data;  // the bytes as written
};

struct StoredKey {
    std::string path;  // below HKEY_LOCAL_MACHINE, parts joined by '\'
    std::vector<StoredValue> values;

    StoredValue* find(std::string_view name);
    const StoredValue* find(std::string_view name) const;
};

struct Hive {
    std::vector<StoredKey> keys;

    StoredKey* find(std::string_view path);
    const StoredKey* find(std::string_view path) const;
};

bool sameRegistryName(std::string_view a, std::string_view b);

std::string serializeHive(const Hive& hive);
// nullopt for anything but a well-formed file; `error` then says what and on which line.
std::optional<Hive> parseHive(std::string_view text, std::string* error = nullptr);

}  // namespace merix::wrensetup
