#pragma once
// The feature handlers the dispatcher calls. Every hook does nothing by default, so the
// link works on its own; the file store and the firmware writer override them.
#include <cstdint>
#include <span>

namespace brimsel {

using Bytes = std::span<const std::uint8_t>;

class ILinkHandlers {
public:
    virtual ~ILinkHandlers() = default;
    // Directory answers get the payload (frame body from byte 2).
    virtual void ShowDirectoryHeader(Bytes /*payload*/) {}
    virtual void ShowDirectoryEntry(Bytes /*payload*/) {}
    virtual void ShowFreeSpace(Bytes /*payload*/) {}
    virtual void RequestDirectory() {}
    // Reports get the whole frame body (length byte, code, payload).
    virtual void ReportProgram(Bytes /*body*/) {}
    virtual void ReportVerify(Bytes /*body*/) {}
    virtual void ReportEepromProgram(Bytes /*body*/) {}
    virtual void ReportEepromVerify(Bytes /*body*/) {}
};

}  // namespace brimsel
