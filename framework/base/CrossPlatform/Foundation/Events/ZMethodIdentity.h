#pragma once

#include <array>
#include <cstring>
#include <typeinfo>

// Identity of a member function, for comparing delegates and callbacks: the
// bytes of the member-function pointer together with its type, so two
// functions of different classes never compare equal by accident.
class ZMethodIdentity
{
public:
    ZMethodIdentity() = default;

    template <class M> static ZMethodIdentity Of(M method)
    {
        static_assert(sizeof(M) <= kMaxSize, "member-function pointer larger than expected");
        ZMethodIdentity id;
        id.m_type = &typeid(M);
        std::memcpy(id.m_bytes.data(), &method, sizeof(M));
        return id;
    }

    bool operator==(const ZMethodIdentity& other) const
    {
        if (m_type == nullptr || other.m_type == nullptr)
            return m_type == other.m_type;
        return *m_type == *other.m_type && m_bytes == other.m_bytes;
    }
    bool operator!=(const ZMethodIdentity& other) const { return !(*this == other); }

private:
    static constexpr std::size_t kMaxSize = 2 * sizeof(void*);
    const std::type_info* m_type = nullptr;
    std::array<unsigned char, kMaxSize> m_bytes{};
};
