// One connection handle of the server bound to the link: memory transfers and connection
// questions.
#pragma once

#include <cstdint>

#include "link/memory.h"
#include "link/server_link.h"

namespace merix::link {

class PlcConnection {
  public:
    // Created with both fields set, then attached.
    explicit PlcConnection(ServerLink* link = nullptr, uint32_t connectionId = 0)
        : link(link), connectionId(connectionId) {}
    // Says goodbye (type 17) when bound to a link and a connection.
    virtual ~PlcConnection();
    PlcConnection(const PlcConnection&) = delete;
    PlcConnection& operator=(const PlcConnection&) = delete;

    // The 24 operations, in table order. Unless stated, the reply's result is returned, or
    // kNoReply when no reply came.
    virtual int Attach(ServerLink* link, uint32_t connectionId);  // 1: always 1
    virtual uint32_t Operation2(uint32_t a);                      // 2
    virtual uint32_t Operation3(uint16_t b);                      // 3
    // 4: normal mode returns the reply's result (0 = success); confirmed mode (flags bit 1)
    // returns 1 when the server's answer, written into the list's result, is nonzero, else 0.
    virtual uint32_t Transfer(TransferList* list, uint32_t flags);
    virtual uint32_t Operation5(TransferList* list);              // 5
    virtual int RegisterPoll(TransferList* list);                 // 6: 1 when registered
    virtual uint32_t Operation7(TransferList* list);              // 7
    virtual uint32_t Operation8(bool on, bool busy);              // 8
    virtual uint32_t TransferBlock(DataBlock* block, bool busy);  // 9: block's last value
    virtual int RegisterBlock(DataBlock* block);                  // 10: 1 when handle set
    virtual uint32_t Operation11(DataBlock* block);               // 11
    virtual uint32_t Operation12(uint16_t b);                     // 12
    virtual uint32_t Operation13(uint16_t b);                     // 13
    virtual uint32_t SendParam(uint8_t x, uint32_t y);            // 14
    virtual uint32_t Operation15(uint32_t a, char* destination, size_t length);          // 15
    virtual uint32_t GetConnectionName(char* destination, size_t length);                // 16
    virtual uint32_t Operation17(char* destination, size_t length);                      // 17
    virtual uint32_t SendItem(MemoryItem* item);                                         // 18
    virtual uint32_t Operation19();                                                      // 19
    virtual uint32_t Operation20(uint32_t a, uint32_t* v1, uint32_t* v2, uint32_t* v3);  // 20
    // 21: -1 for no list, -2 when the item is not in the list (nothing is sent).
    virtual int SendItemIndex(TransferList* list, MemoryItem* item);
    // 22 to 24: set item flag 1, 2 or 3 and send the list later; 1 when posted.
    virtual int SetItemFlag1(TransferList* list, MemoryItem* item, bool on);
    virtual int SetItemFlag2(TransferList* list, MemoryItem* item, bool on);
    virtual int SetItemFlag3(TransferList* list, MemoryItem* item, bool on);

    ServerLink* link;
    uint32_t connectionId;

  private:
    uint32_t Simple(uint16_t type, uint32_t p2, bool semiSync);
    int SetItemFlag(int flag, TransferList* list, MemoryItem* item, bool on);
};

}  // namespace merix::link
