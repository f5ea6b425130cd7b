// The accounts file's statements: one that finalises itself, with its steps and columns.
#pragma once

#include <sqlite3.h>

#include <string>

class CLobbyStatement {
public:
    CLobbyStatement(sqlite3* pDb, const char* pszSql)
    {
        if (!pDb || sqlite3_prepare_v2(pDb, pszSql, -1, &m_p, nullptr) != SQLITE_OK) m_p = nullptr;
    }
    ~CLobbyStatement() { sqlite3_finalize(m_p); }
    CLobbyStatement(const CLobbyStatement&) = delete;
    CLobbyStatement& operator=(const CLobbyStatement&) = delete;
    sqlite3_stmt* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // One step: a row came, or the statement is done.
    bool Row() { return m_p && sqlite3_step(m_p) == SQLITE_ROW; }
    bool Done() { return m_p && sqlite3_step(m_p) == SQLITE_DONE; }
    std::string Text(int nColumn) const
    {
        const unsigned char* psz = sqlite3_column_text(m_p, nColumn);
        return psz ? reinterpret_cast<const char*>(psz) : "";
    }

private:
    sqlite3_stmt* m_p = nullptr;
};
