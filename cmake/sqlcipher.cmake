# The SQLCipher library from the amalgamation in SQLCIPHER_DIR, as every build of ours compiles it
# (the program's, and the fuzz target's in fuzz/), with its stock OpenSSL crypto provider.
# `zuvo_sqlcipher_library(name [definition...])` compiles one more engine with extra definitions,
# for a benchmark's own variant; the program's engine is the target `sqlcipher`.
function(zuvo_sqlcipher_library name)
  add_library(${name} STATIC ${SQLCIPHER_DIR}/sqlite3.c)
  target_include_directories(${name} SYSTEM PUBLIC ${SQLCIPHER_DIR})
  target_compile_definitions(${name} PUBLIC
    SQLITE_HAS_CODEC SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=3 SQLITE_THREADSAFE=1 SQLITE_USE_URI=1)
  # The student search's trigram index (FTS5). Every sync of a commit writes the file's data
  # through with fdatasync, as the engine's own configure script sets it on Linux: the data and the
  # size needed to read it back reach the disk as before, without also waiting on the file's times.
  target_compile_definitions(${name} PRIVATE SQLITE_ENABLE_FTS5 HAVE_FDATASYNC=1 ${ARGN})
  # Hidden (ELF symbol visibility): linked into the program, the engine's sqlite3_* names stay out
  # of its dynamic symbol table, so a shared library in the process that calls the system's SQLite
  # (libsoup, WebKit) binds to that one and never to this engine.
  target_compile_options(${name} PRIVATE -w -fvisibility=hidden)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
endfunction()

zuvo_sqlcipher_library(sqlcipher)
