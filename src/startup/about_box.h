// The About box (template 100): the program's name and version under banner 166.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

namespace merix {

// Message 1000 with the four version parts: "Z4-MERIX V1.0.0.6".
QString aboutVersionText(const std::array<uint16_t, 4>& version);

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    AboutBox(const std::array<uint16_t, 4>& version, QWidget* parent = nullptr);
};

}  // namespace merix
