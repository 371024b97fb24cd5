// Message base of the IPC library and the small messages every catalogue shares.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ipc/arkive.h"

namespace merix::ipc {

// What a frame is for: the client sends requests; the server answers each with a reply or an
// error frame carrying the same request id, and sends notices of its own accord.
enum class FrameKind : uint8_t { Request = 1, Reply = 2, Notice = 3, Error = 4 };

bool IsValidFrameKind(uint8_t kind);

// Every message: a 16-bit type, then the library's header (kind, request id, result), then the
// fields of the derived class. The packed form begins with the type.
class IPCMessage {
  public:
    explicit IPCMessage(uint16_t type = 0) : type_(type) {}
    virtual ~IPCMessage() = default;

    uint16_t Type() const { return type_; }
    void SetType(uint16_t type) { type_ = type; }
    FrameKind Kind() const { return kind_; }
    void SetKind(FrameKind kind) { kind_ = kind; }
    uint32_t RequestId() const { return requestId_; }
    void SetRequestId(uint32_t id) { requestId_ = id; }
    uint32_t Result() const { return result_; }
    void SetResult(uint32_t result) { result_ = result; }

    // The library part first, then the derived fields; derived classes call the base first.
    virtual void Cerealize(CArkive& ar);
    // The object a request's reply is loaded into; none by default.
    virtual IPCMessage* GetResponse() { return nullptr; }

    // Fills this message from a packet by loading it. The whole packet must be consumed; outside
    // objects (lists, buffers) are written only when all of it loaded cleanly.
    bool Unpack(const uint8_t* packet, size_t length, std::string* reason = nullptr);
    bool Unpack(std::span<const uint8_t> packet, std::string* reason = nullptr) {
        return Unpack(packet.data(), packet.size(), reason);
    }
    // The packed form: type, header, body; in `storage`'s room when it has some (its bytes go).
    std::vector<uint8_t> Pack(std::vector<uint8_t> storage = {});

  private:
    uint16_t type_;
    FrameKind kind_ = FrameKind::Request;
    uint32_t requestId_ = 0;
    uint32_t result_ = 0;
};

// Base of the records nested in messages. The library part is empty on the wire; the kind code
// tells the records apart locally.
class IPCData {
  public:
    explicit IPCData(uint32_t kind) : kind_(kind) {}
    virtual ~IPCData() = default;
    uint32_t DataKind() const { return kind_; }
    virtual void Cerealize(CArkive& ar) = 0;

  private:
    uint32_t kind_;
};

// Two 32-bit parameters.
class IPCSimpleMessage : public IPCMessage {
  public:
    explicit IPCSimpleMessage(uint16_t type = 0, uint32_t p1 = 0, uint32_t p2 = 0)
        : IPCMessage(type), p1(p1), p2(p2) {}
    void Cerealize(CArkive& ar) override;

    uint32_t p1;
    uint32_t p2;
};

// A simple message that names the object its reply is loaded into (not owned).
class IPCSimpleRequest : public IPCSimpleMessage {
  public:
    IPCSimpleRequest(uint16_t type, uint32_t p1, uint32_t p2, IPCMessage* response)
        : IPCSimpleMessage(type, p1, p2), response_(response) {}
    IPCMessage* GetResponse() override { return response_; }

  private:
    IPCMessage* response_;
};

// A response holding one text: u16 length, then the bytes (no terminator).
class IPCGetStringResp : public IPCMessage {
  public:
    static constexpr size_t kMaxLength = 4096;
    IPCGetStringResp() : IPCMessage(0) {}
    void Cerealize(CArkive& ar) override;

    std::string text;
};

}  // namespace merix::ipc
