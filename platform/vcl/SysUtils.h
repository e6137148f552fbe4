#pragma once
// Exceptions and the string helpers the component library and the program
// use, in the component library's spelling.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>

// One argument of Format: an integer or a string.
class TVarRec {
public:
    TVarRec(int v) : value_(static_cast<std::int64_t>(v)) {}
    TVarRec(long v) : value_(static_cast<std::int64_t>(v)) {}
    TVarRec(long long v) : value_(static_cast<std::int64_t>(v)) {}
    TVarRec(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    TVarRec(const char* v) : value_(std::string(v)) {}
    TVarRec(std::string v) : value_(std::move(v)) {}
    const std::variant<std::int64_t, std::string>& Value() const { return value_; }

private:
    std::variant<std::int64_t, std::string> value_;
};

// Fills %d, %s, %u and %% in `format` from `args`, in order. A directive
// whose argument is missing or of the wrong kind is left as written rather
// than guessed at.
std::string Format(const std::string& format, std::initializer_list<TVarRec> args);
std::string IntToStr(std::int64_t value);

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The named kinds; each keeps the message it was raised with.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EJPEG : public Exception {
public:
    using Exception::Exception;
};
