#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tunora {

// The root of the program's failures. Each subsystem derives its own family
// (the store's error, stream-resolution failures); ProgramError marks a broken
// invariant or a bad argument. A failure may carry the failure that caused it.
class Error : public std::exception {
  public:
    explicit Error(QString message, std::exception_ptr inner = {});

    const QString& message() const noexcept { return message_; }
    std::exception_ptr inner() const noexcept { return inner_; }

    // The text form shown in logs; subclasses prefix their own name.
    virtual QString toString() const { return message_; }

    // UTF-8 of toString(), computed when first asked.
    const char* what() const noexcept override;

  private:
    QString message_;
    std::exception_ptr inner_;
    mutable std::string what_;
};

// A broken invariant, a value of the wrong kind or an argument a function
// rejects: a fault of the calling code rather than of the outside world.
class ProgramError : public Error {
  public:
    using Error::Error;
};

// The text of any exception: toString() for ours, what() for the rest.
QString describeException(std::exception_ptr error);

}  // namespace tunora
