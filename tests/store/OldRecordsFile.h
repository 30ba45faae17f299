#pragma once

#include "store/SchemaSteps.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

// Makes a records file at `path` as the program made it at schema step `step`: the supplied
// empty database less the tables that later steps add, at that user_version. Then runs `sql`
// on it; true when all went through.
inline bool makeOldRecordsFile(const std::string& path, const std::string& sql, int step = 0)
{
    std::error_code error;
    std::filesystem::copy_file(MEDORA_EMPTY_DB, path,
                               std::filesystem::copy_options::overwrite_existing, error);
    sqlite3* db = nullptr;
    if (error || sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // The later steps taken back, the last first: their views, tables and added columns.
    std::string back;
    const std::vector<const SchemaStep*> later = SchemaSteps::after(step);
    for (auto made = later.rbegin(); made != later.rend(); ++made) {
        for (const std::string& table : (*made)->tables) {
            sqlite3_stmt* type = nullptr;
            sqlite3_prepare_v2(db, "SELECT type FROM sqlite_schema WHERE name = ?", -1, &type,
                               nullptr);
            sqlite3_bind_text(type, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            const bool view = sqlite3_step(type) == SQLITE_ROW &&
                              std::string(reinterpret_cast<const char*>(
                                  sqlite3_column_text(type, 0))) == "view";
            sqlite3_finalize(type);
            back += (view ? "DROP VIEW " : "DROP TABLE ") + table + ";";
        }
        for (auto added = (*made)->fileColumns.rbegin(); added != (*made)->fileColumns.rend();
             ++added)
            back += "ALTER TABLE " + added->table + " DROP COLUMN " + added->column + ";";
    }
    back += "PRAGMA user_version = " + std::to_string(step) + ";";
    const bool made =
        sqlite3_exec(db, (back + sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}
