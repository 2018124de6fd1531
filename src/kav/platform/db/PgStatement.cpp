#include <kav/platform/db/PgStatement.h>

#include <libpq-fe.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>

namespace kav {

namespace {
// Type oids from the server's catalog, stable across versions.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::atomic<int64_t> gWriteEpoch{0};
thread_local int64_t tWritesOfThisThread = 0;

String TrimmedMessage(const char* message) {
  String text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Parameters in text form, NULL as a null pointer; `storage` keeps the texts alive.
std::vector<const char*> TextParams(const std::vector<Variant>& params,
                                    std::vector<String>& storage) {
  storage.resize(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  for (size_t i = 0; i < params.size(); ++i) {
    const Variant& value = params[i];
    switch (value.VarType()) {
      case varEmpty:
      case varNull:
        continue;
      case varBoolean:
        storage[i] = value.AsBoolean() ? "true" : "false";
        break;
      case varArray:
        throw EDatabaseError("An array cannot be bound as a parameter");
      default:
        storage[i] = value.AsString();
        if (storage[i].find('\0') != String::npos)
          throw EDatabaseError("A text parameter cannot hold a NUL character");
    }
    values[i] = storage[i].c_str();
  }
  return values;
}

// Reads the rows of a finished statement and answers its row count; raises on failure.
int64_t FinishRun(PGconn* connection, TResult result, const TPgStatement::TRowReader& onRow) {
  ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw EDatabaseError(PgErrorMessage(connection, result.get()));
  if (std::strncmp(PQcmdStatus(result.get()), "SELECT", 6) != 0) {
    ++gWriteEpoch;
    ++tWritesOfThisThread;
  }
  if (onRow)
    for (int row = 0; row < PQntuples(result.get()); ++row) onRow(TPgRow(result.get(), row));
  const char* affected = PQcmdTuples(result.get());
  int64_t count = 0;
  std::from_chars(affected, affected + std::char_traits<char>::length(affected), count);
  return count;
}

// `column` names the column in the error for a number no double can hold (a numeric such as
// 1e400 or 1e-400), which must not read as 0.
Variant Parsed(const char* text, int length, Oid type, const char* column) {
  const char* end = text + length;
  switch (type) {
    case kBoolOid:
      return text[0] == 't';
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid: {
      int64_t value = 0;
      if (std::from_chars(text, end, value).ptr == end) return value;
      break;
    }
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: {
      double value = 0;
      auto [ptr, error] = std::from_chars(text, end, value);
      if (error == std::errc::result_out_of_range)
        throw EDatabaseError(String("The number in column '") + column +
                             "' is beyond the range of a floating-point value");
      if (ptr == end) return value;
      break;
    }
    default:
      break;
  }
  return String(text, static_cast<size_t>(length));
}
}  // namespace

int64_t PgWriteEpoch() {
  return gWriteEpoch;
}

int64_t PgWritesOfThisThread() {
  return tWritesOfThisThread;
}

String QuotedPgIdentifier(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) throw EDatabaseError("Invalid identifier");
  String quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

String PgErrorMessage(PGconn* connection, const PGresult* result) {
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  String message = TrimmedMessage(primary ? primary : PQerrorMessage(connection));
  return message.empty() ? String("PostgreSQL request failed") : message;
}

int TPgRow::ColumnCount() const {
  return PQnfields(FResult);
}

Variant TPgRow::Column(int index) const {
  if (PQgetisnull(FResult, FRow, index)) return Null;
  return Parsed(PQgetvalue(FResult, FRow, index), PQgetlength(FResult, FRow, index),
                PQftype(FResult, index), PQfname(FResult, index));
}

TPgStatement::TPgStatement(PGconn* connection, String name, const String& sql)
    : FConnection(connection), FName(std::move(name)) {
  TResult prepared(PQprepare(FConnection, FName.c_str(), sql.c_str(), 0, nullptr), &PQclear);
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
    throw EDatabaseError(PgErrorMessage(FConnection, prepared.get()));
  TResult described(PQdescribePrepared(FConnection, FName.c_str()), &PQclear);
  if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
    throw EDatabaseError(PgErrorMessage(FConnection, described.get()));
  FParamCount = PQnparams(described.get());
}

int64_t TPgStatement::Run(const std::vector<Variant>& params, const TRowReader& onRow) {
  TBound bound = Bound(params);
  TResult result(PQexecPrepared(FConnection, FName.c_str(), FParamCount, bound.Values.data(),
                                nullptr, nullptr, 0),
                 &PQclear);
  return FinishRun(FConnection, std::move(result), onRow);
}

TPgStatement::TBound TPgStatement::Bound(const std::vector<Variant>& params) const {
  if (static_cast<int>(params.size()) != FParamCount)
    throw EDatabaseError("Wrong number of SQL parameters");
  TBound bound;
  bound.Values = TextParams(params, bound.Storage);
  return bound;
}

bool TPgStatement::Send(const TBound& bound) const {
  return PQsendQueryPrepared(FConnection, FName.c_str(), FParamCount, bound.Values.data(), nullptr,
                             nullptr, 0) == 1;
}

int64_t TPgStatement::RunAfter(const std::vector<TPgQueuedRun>& before,
                               const std::vector<Variant>& params, const TRowReader& onRow) {
  // Bound before anything is sent, so that a parameter refused here leaves the connection as
  // it was.
  std::vector<TBound> bound;
  for (const TPgQueuedRun& run : before) bound.push_back(run.Statement->Bound(run.Params));
  bound.push_back(Bound(params));
  bool sent = PQenterPipelineMode(FConnection) == 1;
  for (size_t i = 0; i < before.size(); ++i) sent = sent && before[i].Statement->Send(bound[i]);
  sent = sent && Send(bound.back()) && PQpipelineSync(FConnection) == 1;
  if (!sent) throw EDatabaseError(PgErrorMessage(FConnection, nullptr));
  // Every answer is read before any is looked at, so the connection leaves pipeline mode even
  // when one of them failed. Each statement's result is followed by a null.
  std::vector<TResult> results;
  for (size_t i = 0; i <= before.size(); ++i) {
    results.emplace_back(PQgetResult(FConnection), &PQclear);
    while (PGresult* rest = PQgetResult(FConnection)) PQclear(rest);
  }
  TResult sync(PQgetResult(FConnection), &PQclear);
  if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(FConnection) != 1)
    throw EDatabaseError(PgErrorMessage(FConnection, nullptr));
  for (size_t i = 0; i < before.size(); ++i) FinishRun(FConnection, std::move(results[i]), nullptr);
  return FinishRun(FConnection, std::move(results.back()), onRow);
}

int64_t RunUnprepared(PGconn* connection, const String& sql, const std::vector<Variant>& params,
                      const TPgStatement::TRowReader& onRow) {
  std::vector<String> storage;
  std::vector<const char*> values = TextParams(params, storage);
  TResult result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0),
                 &PQclear);
  return FinishRun(connection, std::move(result), onRow);
}

}  // namespace kav
