/*
 * Turns posted messages into Qt events: PostMessage wraps number, parameter and message in an
 * event and queues it, and event() later unwraps it on the object's thread and calls the virtual
 * handler.
 */
#include "ipc/message_target.h"

#include <QCoreApplication>

namespace merix::ipc {

namespace {
class PostedMessage : public QEvent {
  public:
    PostedMessage(QEvent::Type type, uint32_t number, quintptr wParam,
                  std::unique_ptr<IPCMessage> lParam)
        : QEvent(type), number(number), wParam(wParam), lParam(std::move(lParam)) {}
    uint32_t number;
    quintptr wParam;
    std::unique_ptr<IPCMessage> lParam;
};
}  // namespace

CWindowTarget::CWindowTarget(QObject* parent) : QObject(parent) {}

QEvent::Type CWindowTarget::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CWindowTarget::PostMessage(uint32_t number, quintptr wParam,
                                std::unique_ptr<IPCMessage> lParam) {
    // postEvent takes ownership of the event, so it must come from the heap and not be touched
    // afterwards.
    QCoreApplication::postEvent(this,
                                new PostedMessage(EventType(), number, wParam, std::move(lParam)));
}

intptr_t CWindowTarget::HandleWindowMessage(uint32_t, quintptr, std::unique_ptr<IPCMessage>&) {
    return 0;
}

bool CWindowTarget::event(QEvent* event) {
    if (event->type() == EventType()) {
        // The cast holds because registerEventType() reserved this type number, and PostMessage
        // creates just PostedMessage objects under it.
        auto* posted = static_cast<PostedMessage*>(event);
        HandleWindowMessage(posted->number, posted->wParam, posted->lParam);
        return true;
    }
    return QObject::event(event);
}

}  // namespace merix::ipc
