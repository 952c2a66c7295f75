# The SQLCipher library target from the amalgamation in SQLCIPHER_DIR, as every build of ours
# compiles it (the program's, and the fuzz target's in fuzz/).
add_library(sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(sqlcipher PUBLIC
  SQLITE_HAS_CODEC SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=3 SQLITE_THREADSAFE=1 SQLITE_USE_URI=1)
# The student search's trigram index (FTS5) and the benchmarks' count of pages by table (dbstat).
# Every sync of a commit writes the file's data through with fdatasync, as the engine's own
# configure script sets it on Linux: the data and the size needed to read it back reach the disk
# as before, without also waiting on the file's times.
target_compile_definitions(sqlcipher PRIVATE SQLITE_ENABLE_FTS5 SQLITE_ENABLE_DBSTAT_VTAB HAVE_FDATASYNC=1)
target_compile_options(sqlcipher PRIVATE -w)
set_target_properties(sqlcipher PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
