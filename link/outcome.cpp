// The stable names of the outcomes, refusals, notices, port failures and statuses: what
// brimsel-cli's events carry and what a program tells them apart by.
#include "link/outcome.h"

#include <cstddef>
#include <string_view>

#include "link/status.h"

namespace brimsel {

namespace {

// One row of a table of kinds: the enumerator and its stable name.
template <class Key>
struct Row {
    Key key;
    const char* name;
};
constexpr Row<Outcome::Kind> kKinds[] = {
#define BRIMSEL_ROW(kind, name) {Outcome::Kind::kind, name},
    BRIMSEL_OUTCOME_KINDS(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<RefusalReason> kRefusals[] = {
#define BRIMSEL_ROW(reason, name) {RefusalReason::reason, name},
    BRIMSEL_REFUSAL_REASONS(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<Notice::Kind> kNotices[] = {
#define BRIMSEL_ROW(kind, name) {Notice::Kind::kind, name},
    BRIMSEL_NOTICES(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<PortFailure> kPortFailures[] = {
#define BRIMSEL_ROW(failure, name) {PortFailure::failure, name},
    BRIMSEL_PORT_FAILURES(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<Status::Kind> kStatuses[] = {
#define BRIMSEL_ROW(kind, name) {Status::Kind::kind, name},
    BRIMSEL_STATUS_KINDS(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};

// The rows are looked up by the enumerator's value.
template <class Key, std::size_t N>
constexpr bool InOrder(const Row<Key> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    return true;
}
static_assert(InOrder(kKinds) && InOrder(kRefusals) && InOrder(kNotices) && InOrder(kPortFailures) &&
              InOrder(kStatuses));

template <class Key, std::size_t N>
const char* NameIn(const Row<Key> (&rows)[N], Key key) noexcept {
    return rows[static_cast<std::size_t>(key)].name;
}

}  // namespace

const char* OutcomeName(Outcome::Kind kind) noexcept { return NameIn(kKinds, kind); }
const char* RefusalName(RefusalReason reason) noexcept { return NameIn(kRefusals, reason); }
const char* NoticeName(Notice::Kind kind) noexcept { return NameIn(kNotices, kind); }
const char* PortFailureName(PortFailure failure) noexcept { return NameIn(kPortFailures, failure); }
const char* StatusName(Status::Kind kind) noexcept { return NameIn(kStatuses, kind); }

std::optional<Outcome::Kind> OutcomeNamed(std::string_view name) noexcept {
    for (const auto& row : kKinds)
        if (name == row.name) return row.key;
    return std::nullopt;
}

}  // namespace brimsel
