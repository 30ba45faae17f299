#pragma once

#include <optional>
#include <string>
#include <vector>

// One entry of the audit trail as its table holds it.
struct AuditEntry {
    long long id = 0;
    std::string timeUtc;
    std::string timeLocal;
    std::string user;
    std::string desk;
    std::string action;
    std::string table;
    std::string record;
    std::string patient; // empty when the row belongs to no patient
    std::string details;      // the row or the access's words, as JSON
    std::string previousHash; // the hash before it; of a compact entry, its first 8 digits
    std::string hash;

    // An entry kept compactly, as entries are entered since schema step 10: its moment in
    // milliseconds since 1970 (UTC) and the local clock's offset from UTC in seconds, from
    // which its times are shown; for a change, the row's values as a JSON array (`kept`) and
    // their columns' names as another, from which `details` is shown. The chain hashes these,
    // not what is shown of them.
    struct Compact {
        long long at = 0;
        long long localOffset = 0;
        std::string columns; // empty for an access, whose details are kept as they are
        std::string kept;
    };
    std::optional<Compact> compact;
};

// The hash chain of the audit trail. Each entry's hash is the SHA-256, in lowercase hex, of
// the hash before it (64 zeros for the first entry) and a line break, followed by each of its
// fields, each escaped (a backslash as two, a line break as a backslash and "n") and followed
// by a line break: the times as shown, user, desk, action, table, record, patient and details;
// of a compact entry, its moment and offset in decimal digits, user, desk, action, table,
// record, patient, columns and kept values (one field more, so that no entry of one form reads
// as one of the other). The file's trail (store/FileAuditTrail) hashes its entries here; the
// server's sealing writes the same form in SQL; the check reads both back here.
class AuditChain {
public:
    static const std::string kFirstPrevious;

    // Where the chain is broken: the entry first found wrong, and how.
    struct Break {
        long long entry;
        std::string why;
    };

    // The chain checked one entry at a time, given in the order of their numbers, so that a
    // trail of millions of entries need not be held whole.
    class Walk {
    public:
        // The break this entry makes, if any; after a break the walk is over.
        std::optional<Break> next(const AuditEntry& entry);
        long long entries() const { return m_entries; }
        // The last entry's hash, or kFirstPrevious before the first.
        const std::string& lastHash() const { return m_previous; }

    private:
        std::string m_previous = kFirstPrevious;
        long long m_lastId = 0;
        long long m_entries = 0;
    };

    // The entry's form as hashed after `previous`, the hash of the entry before it.
    static std::string canonical(const AuditEntry& entry, const std::string& previous);
    static std::string hashOf(const AuditEntry& entry, const std::string& previous);
    // Whether the entry names `previous` as the hash before it, whole or, if compact, its start.
    static bool follows(const AuditEntry& entry, const std::string& previous);
    // The digits of a compact entry's previous hash that it keeps.
    static constexpr size_t kLinkDigits = 8;
    // The first break of the entries, given in the order of their numbers.
    static std::optional<Break> firstBreak(const std::vector<AuditEntry>& entries);
    // Where the trail stops beginning with an earlier copy of itself, both in order: the
    // entries of a backup are all still there, the same, before any added since.
    static std::optional<Break> departure(const std::vector<AuditEntry>& trail,
                                          const std::vector<AuditEntry>& earlier);
};
