// ListBox: a single-selection list that tells the user's picks apart from changes made in code.
// userPicked is emitted for a click on an entry (also on the entry already selected) and for a
// key that moves the selection; setCurrentRow and the like never emit it. Drop-down lists are
// plain QComboBox, whose `activated` signal has the same meaning. The entries are painted again
// when the window turns active or inactive only where the palette tells the two apart.
#pragma once

#include <QListWidget>

namespace merix::ui {

class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

  signals:
    void userPicked(int row);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

}  // namespace merix::ui
