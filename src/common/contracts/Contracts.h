#pragma once

// Contract checks: a failed precondition (Expects) or postcondition (Ensures) is a fault in
// the program itself. The handler logs it at CRITICAL with a dump of the registered show
// trees and ends the program through std::terminate. Never use these for outside input.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace gsl
{
[[noreturn]] void fail_fast_assert_handler(const char* expression, const char* message, const char* file,
                                           int line);
} // namespace gsl

#define SELVANE_CONTRACT_CHECK(condition, message)                                                           \
    ((condition) ? static_cast<void>(0)                                                                      \
                 : ::gsl::fail_fast_assert_handler(#condition, message, __FILE__, __LINE__))

#define Expects(x) SELVANE_CONTRACT_CHECK(x, "GSL: Precondition failure")
#define Ensures(x) SELVANE_CONTRACT_CHECK(x, "GSL: Postcondition failure")

namespace gsl
{

/** A pointer that is checked for null where it is made and never null afterwards. */
template <typename T>
class not_null
{
public:
    static_assert(std::is_assignable_v<T&, std::nullptr_t>, "T cannot be assigned nullptr.");

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, T>>>
    constexpr not_null(U&& u)
        : ptr(std::forward<U>(u))
    {
        Expects(ptr != nullptr);
    }

    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, T>>>
    constexpr not_null(const not_null<U>& other)
        : not_null(other.get())
    {
    }

    not_null(std::nullptr_t) = delete;
    not_null& operator=(std::nullptr_t) = delete;

    constexpr const T& get() const { return ptr; }
    constexpr operator T() const { return get(); }
    constexpr decltype(auto) operator->() const { return get(); }
    constexpr decltype(auto) operator*() const { return *get(); }

private:
    T ptr;
};

template <typename T, typename U>
bool operator==(const not_null<T>& a, const not_null<U>& b)
{
    return a.get() == b.get();
}

} // namespace gsl
