#pragma once
// What the status line says while an operation runs, as a value: the port opened, and the
// console's reports on the chunks it programs and verifies. The window and the command line
// give it their own words; a report costs no allocation, so it may pass on the device's path.
#include <cstddef>
#include <cstdint>

namespace brimsel {

// One row a kind: the kind and its stable name.
//   PortOpened         the line is open and the first command waits for a ready frame
//   Programming        the console programmed the chunk at `address`
//   Verifying          ... verified it
//   ProgrammingEeprom  the console's own EEPROM report: programmed at `address`
//   VerifyingEeprom    ... verified at `address`
//   EepromProgrammed   its last EEPROM verify report, with nothing queued behind
#define BRIMSEL_STATUS_KINDS(ROW)                   \
    ROW(PortOpened, "port_opened")                  \
    ROW(Programming, "programming")                 \
    ROW(Verifying, "verifying")                     \
    ROW(ProgrammingEeprom, "programming_eeprom")    \
    ROW(VerifyingEeprom, "verifying_eeprom")        \
    ROW(EepromProgrammed, "eeprom_programmed")

struct Status {
    enum class Kind {
#define BRIMSEL_ENUMERATOR(kind, name) kind,
        BRIMSEL_STATUS_KINDS(BRIMSEL_ENUMERATOR)
#undef BRIMSEL_ENUMERATOR
    };
    Kind kind = Kind::PortOpened;
    std::uint16_t address = 0;

    bool operator==(const Status&) const = default;
};

#define BRIMSEL_COUNT(...) +1
inline constexpr std::size_t kStatusKindCount = 0 BRIMSEL_STATUS_KINDS(BRIMSEL_COUNT);
#undef BRIMSEL_COUNT

const char* StatusName(Status::Kind kind) noexcept;

}  // namespace brimsel
