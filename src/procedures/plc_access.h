// What the PLC procedures need of the communication server: a link, one connection handle, the
// PLC connection bound to it, transfers of memory blocks and the registered status poll list.
// The desktop program and merixcfg implement it on the server link; tests use an in-memory PLC.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "transfer/plc_map.h"  // the memory areas

namespace merix {

// Transfer flags: bit 0 shows the busy indication for the duration of the exchange.
namespace transfer_flag {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kBusy = 1;
}  // namespace transfer_flag

// One block of PLC memory and the caller's buffer it is read into or written from; the byte size
// is the buffer's size. For a read the buffer receives the PLC's data in place.
struct MemoryBlock {
    uint16_t area = 0;
    uint32_t address = 0;
    uint16_t count = 0;
    std::span<uint8_t> data;
};

// The poll list's header as the last update left it.
struct PollStatus {
    uint8_t flags = 0;   // bit 1: the server has delivered data into the buffers
    uint32_t info1 = 0;  // nonzero: the PLC does not answer
};

struct ConnectionName {
    uint32_t result = 0;  // nonzero when the name is valid
    std::string text;     // UTF-8
};

// Why connect() found no server.
enum class ServerProblem : uint8_t {
    notFound,      // the server program is not installed where the link looks for it
    notStarting,   // the program was found but could not be started
    notAnswering,  // a server was started or found, but it did not answer
};

struct ConnectProblem {
    ServerProblem kind = ServerProblem::notAnswering;
    std::string detail;  // UTF-8: the program, or the endpoint that did not answer
};

class PlcAccess {
  public:
    virtual ~PlcAccess() = default;

    // Creates a new server link and connects it to the server, starting the server when it is
    // absent. False when the server cannot be reached. Any previous link objects must have been
    // released (release()). A failed attempt leaves no link behind.
    virtual bool connect() = 0;
    // Why the last connect() failed.
    virtual ConnectProblem connectProblem() const = 0;
    // A new connection handle on the current link; 0 = none (also when there is no link).
    virtual uint32_t openConnection() = 0;
    // Closes a connection handle; the poll list registered on it goes with it.
    virtual void closeConnection(uint32_t connectionId) = 0;
    // Binds a new PLC connection to the handle and attaches it. A previous PLC connection is
    // released first; the poll list stays registered.
    virtual void attach(uint32_t connectionId) = 0;
    virtual ConnectionName connectionName(uint32_t connectionId) = 0;

    // One transfer list of `items` in normal mode; 0 = success. Fails without a PLC connection.
    virtual uint32_t transfer(bool isWrite, std::span<const MemoryBlock> items, uint32_t flags) = 0;

    // Registers the status poll list in place of the previous one, which stops. The buffers of
    // `items` must stay valid until the next registration or release(): the server's updates
    // land in them.
    virtual bool registerPoll(std::span<const MemoryBlock> items) = 0;
    // The poll list's header after the updates delivered so far; a PLC that does not answer
    // (info1 nonzero) when no list is registered or the link is gone.
    virtual PollStatus pollStatus() = 0;

    // Deletes the PLC connection, the poll list and the server link, in that order.
    virtual void release() = 0;
    virtual bool hasLink() const = 0;
    virtual bool hasPlcConnection() const = 0;
};

}  // namespace merix
