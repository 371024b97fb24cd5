// A hidden target for posted work: messages handled later on the thread that owns it.
#pragma once

#include <QEvent>
#include <QObject>
#include <memory>

#include "ipc/message.h"

namespace merix::ipc {

// Stands in for a hidden window: PostMessage queues a numbered message, carrying a parameter and
// optionally an IPC message it owns, and HandleWindowMessage runs later from the event loop.
class CWindowTarget : public QObject {
    Q_OBJECT
  public:
    explicit CWindowTarget(QObject* parent = nullptr);

    // Queues the message; returns at once. A message still queued when the target goes away is
    // deleted with its event.
    void PostMessage(uint32_t number, quintptr wParam, std::unique_ptr<IPCMessage> lParam = {});

  protected:
    // Handles one posted message; `lParam` may be taken. The default handling discards it.
    virtual intptr_t HandleWindowMessage(uint32_t number, quintptr wParam,
                                         std::unique_ptr<IPCMessage>& lParam);
    bool event(QEvent* event) override;

  private:
    static QEvent::Type EventType();
};

}  // namespace merix::ipc
