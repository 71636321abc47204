// LibPq: the PostgreSQL client library, loaded when the first catalogue on a
// server is opened instead of when the program starts.
//
// libpq brings TLS, Kerberos and LDAP libraries with it; linked to the
// program, their loading and initialisation cost every start of the program
// and of stelvarn-katalog several milliseconds, also when every catalogue is
// a file. The functions the engine calls are looked up once, all of them or
// none; the declarations (and so the types) come from libpq's own header.
#pragma once

#include <libpq-fe.h>

#include <QString>

namespace engine {

struct LibPq {
    decltype(&::PQconnectdbParams) PQconnectdbParams = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword = nullptr;
    decltype(&::PQconnectionUsedPassword) PQconnectionUsedPassword = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQgetCancel) PQgetCancel = nullptr;
    decltype(&::PQcancel) PQcancel = nullptr;
    decltype(&::PQfreeCancel) PQfreeCancel = nullptr;
    decltype(&::PQsendQuery) PQsendQuery = nullptr;
    decltype(&::PQisBusy) PQisBusy = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQputCopyData) PQputCopyData = nullptr;
    decltype(&::PQputCopyEnd) PQputCopyEnd = nullptr;

    /// The library's file name as the dynamic loader looks it up.
    static constexpr const char* FileName = "libpq.so.5";

    /// The loaded library (loaded on the first call, kept for the run).
    /// Throws DatabaseError when it is missing or lacks a function; the next
    /// call tries again.
    static const LibPq& Get();

    /// For tests: the file name the next call looks for (empty: FileName);
    /// the next call loads again. Not while a session is open.
    static void SetFileNameForTests(const QString& fileName);
};

} // namespace engine
