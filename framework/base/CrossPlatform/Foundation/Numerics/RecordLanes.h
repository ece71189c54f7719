#pragma once

#include <cstdint>

// Moves packed value records to and from two lanes. A record is three 32-bit
// words without padding: a flags word, then the two halves of a double (the
// layout of the stored samples and of ZDataValue); the lanes are an array of
// the doubles and an array of the flags words. Both directions copy bits
// only, so a split followed by a join gives back the records bit for bit
// (NaN payloads, negative zeros and all). The widest vector unit the
// processor has is used, picked once at run time. Any thread.
namespace RecordLanes {

// The numbers and flags words of count records (records word aligned); the
// bitwise OR of every flags word XOR expected, so 0 when each equals it.
uint32_t Split(const void* records, double* numbers, uint32_t* flags, int64_t count, uint32_t expected);

// The number of count records (records word aligned) whose flags word has a
// bit of mask set.
int64_t CountFlagged(const void* records, int64_t count, uint32_t mask);

// The records of count numbers and flags words (records word aligned).
void Join(const double* numbers, const uint32_t* flags, void* records, int64_t count);

// Join, answering the number of flags words with a bit of mask set (in the
// same pass over the flags).
int64_t JoinCounting(const double* numbers, const uint32_t* flags, void* records, int64_t count,
                     uint32_t mask);

// Join, with offset added to each number whose flags word masked by mask is
// state (one rounded addition, as x + offset); every other number is joined
// as it is. The lanes are not changed.
void JoinShifted(const double* numbers, const uint32_t* flags, void* records, int64_t count, uint32_t mask,
                 uint32_t state, double offset);

} // namespace RecordLanes
