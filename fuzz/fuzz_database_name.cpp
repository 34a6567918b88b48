// Database-name classification and the user/password split of a connect string.
#include "dbclient/database_name.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with an explicit size, so NUL bytes inside the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    using dbclient::DatabaseKind;
    const DatabaseKind kind = dbclient::classifyDatabaseName(text);
    // A URI's scheme decides before anything else does.
    if (text.rfind("postgresql://", 0) == 0) kvfuzz::require(kind == DatabaseKind::PostgresUri);
    if (text.rfind("file:", 0) == 0) kvfuzz::require(kind == DatabaseKind::SqliteUri);
    if (kind == DatabaseKind::SqliteBareName) kvfuzz::require(text.find('/') == std::string::npos);

    const dbclient::Credentials split = dbclient::splitConnectString(text);
    kvfuzz::require(split.user.find('/') == std::string::npos);
    // Without a slash the whole text is the user. With one, the user ends at the first slash,
    // because it may hold none and the two parts must rejoin exactly: "a/b/c" gives "a" and "b/c".
    if (text.find('/') == std::string::npos)
        kvfuzz::require(split.user == text && split.password.empty());
    else
        kvfuzz::require(split.user + "/" + split.password == text);
    return 0;
}
