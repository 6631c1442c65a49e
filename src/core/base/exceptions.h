#pragma once

// The exception families of the application. Every failure that reaches a
// screen is one of these; its text form is its message.

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class AppException : public std::exception {
 public:
  explicit AppException(QString message);
  const QString& message() const { return m_message; }
  const char* what() const noexcept override { return m_utf8.constData(); }

 private:
  QString m_message;
  QByteArray m_utf8;
};

// A failure of the HTTP transport before it was mapped: what the network layer
// reported, with the answer code and body when an answer arrived.
class TransportError : public AppException {
 public:
  enum class Kind { Timeout, Connection, BadCertificate, Cancelled, BadResponse, Unknown };
  TransportError(Kind kind, QString message, std::optional<int> statusCode = std::nullopt,
                 QByteArray body = {}, QString contentType = {});
  Kind kind() const { return m_kind; }
  const std::optional<int>& statusCode() const { return m_statusCode; }
  const QByteArray& body() const { return m_body; }
  const QString& contentType() const { return m_contentType; }

 private:
  Kind m_kind;
  std::optional<int> m_statusCode;
  QByteArray m_body;
  QString m_contentType;
};

class ApiException : public AppException {
 public:
  ApiException(QString message, std::optional<int> statusCode = std::nullopt,
               std::shared_ptr<const std::exception> cause = nullptr);
  const std::optional<int>& statusCode() const { return m_statusCode; }
  const std::shared_ptr<const std::exception>& cause() const { return m_cause; }

 private:
  std::optional<int> m_statusCode;
  std::shared_ptr<const std::exception> m_cause;
};

class HttpException : public ApiException {
 public:
  using ApiException::ApiException;
  static QString _getDefaultMessage(int statusCode);
};

class AuthenticationException : public HttpException {
 public:
  using HttpException::HttpException;
};

class ValidationException : public HttpException {
 public:
  explicit ValidationException(QString message, std::shared_ptr<const std::exception> cause = nullptr)
      : HttpException(std::move(message), 422, std::move(cause)) {}
};

class NetworkException : public ApiException {
 public:
  explicit NetworkException(QString message, std::shared_ptr<const std::exception> cause = nullptr)
      : ApiException(std::move(message), std::nullopt, std::move(cause)) {}
};

// Data that fails validation (a stored state, a pasted answer, a manifest).
class FormatError : public AppException {
 public:
  using AppException::AppException;
};

// A value that fails one of the fixed checks of a pasted or received answer
// (the AI word details). message() is the bare message, which screens show;
// its text form (exceptionText) is "FormatException: " + the message, which
// is what a wrapping NetworkException carries after its prefix.
class FormatException : public FormatError {
 public:
  using FormatError::FormatError;
};

// A failure of the authentication flow; its text is the detail to show.
class AuthFlowException : public AppException {
 public:
  explicit AuthFlowException(QString detail) : AppException(std::move(detail)) {}
  const QString& detail() const { return message(); }
};

// A failure of the platform's secret store.
class SecretStoreError : public AppException {
 public:
  using AppException::AppException;
};

// Text form of any caught exception.
QString exceptionText(const std::exception_ptr& error);
QString exceptionText(const std::exception& error);
