// The 90 persistent fields of a configuration, in declaration order: the one table that the text
// file, merixcfg and the field-level comparison walk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/module_config.h"

namespace merix {

enum class FieldForm : uint8_t {
    plain,       // unsigned binary number; "%d" in the text file
    digitCoded,  // one decimal digit per four bits; "%x" in the text file
};

struct ConfigField {
    std::string_view name;       // as in the record: "profile[1].locPosition"
    std::string_view textLabel;  // text-file label up to and including "=", GBK bytes
    FieldForm form;
    uint8_t width;  // bits: 8, 16 or 32
    uint32_t (*read)(const PersistentConfig&);
    void (*write)(PersistentConfig&, uint32_t);  // keeps the low `width` bits

    // The text file prints the four-byte mode codes as signed numbers.
    bool printsSigned() const { return form == FieldForm::plain && width == 32; }
};

inline constexpr std::size_t kConfigFieldCount = 90;

// Every persistent field, in the order of the record and of the text file entries 001 to 090.
std::span<const ConfigField, kConfigFieldCount> configFields();

// A value as merixcfg shows it: decimal for plain fields, "0x" and eight lower-case hex digits
// for digit-coded ones.
std::string formatFieldValue(const ConfigField& field, uint32_t value);

// "NAME=VALUE" lines (LF) for all 90 fields.
std::string formatFieldLines(const PersistentConfig& config);

struct FieldDifference {
    std::string name;
    std::string valueA;  // formatted as formatFieldValue does
    std::string valueB;
    bool operator==(const FieldDifference&) const = default;
};

// The fields whose values differ between a and b, in declaration order.
std::vector<FieldDifference> differences(const PersistentConfig& a, const PersistentConfig& b);

}  // namespace merix
