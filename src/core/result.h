/*
 * Result keeps either a value (variant index 0) or an error (index 1); Status keeps only an
 * optional error, empty meaning success. fail() wraps an error in a Failure of its decayed type,
 * and either class builds its own E from it, so one fail(...) expression serves any return type
 * whose E can be made from that error.
 */
#pragma once

// A small value-or-error type; GCC 12 has no std::expected.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorla {

template<class E>
struct Failure {
    E error;
};

template<class E>
Failure<std::decay_t<E>> fail(E&& error) { return { std::forward<E>(error) }; }

template<class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
    template<class F>
    Result(Failure<F> failure) : m_storage(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    // std::get throws std::bad_variant_access when an error is held, so check ok() first; error()
    // throws likewise on a value.
    T& value() & { return std::get<0>(m_storage); }
    T const& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

    E const& error() const { return std::get<1>(m_storage); }

private:
    std::variant<T, E> m_storage;
};

// Success or one error; the void case of Result.
template<class E>
class [[nodiscard]] Status {
public:
    Status() = default;
    // Implicit, so a function returning Status can return an E directly, as VORLA_TRY does.
    Status(E error) : m_error(std::move(error)) {}
    template<class F>
    Status(Failure<F> failure) : m_error(E(std::move(failure.error))) {}

    static Status success() { return {}; }
    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Dereferences the optional without a check; call only when ok() is false.
    E const& error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

}

// Returns the error of a failed Status/Result from the enclosing function.
#define VORLA_TRY(expression)                          \
    do {                                               \
        if (auto _vorla_try = (expression); !_vorla_try) \
            return _vorla_try.error();                 \
    } while (0)
