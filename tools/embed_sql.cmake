# Turns the migration scripts (FILES, in file-name order) into one C++ source (OUT) that holds
# them as raw strings behind store::migration_scripts().
set(body "// Generated from store/migrations/*.sql; do not edit.\n#include <span>\n#include <string_view>\nnamespace zuvo::store {\nnamespace {\nconst std::string_view scripts[] = {\n")
foreach(f IN LISTS FILES)
  file(READ ${f} sql)
  string(APPEND body "  std::string_view{R\"zuvosql(${sql})zuvosql\"},\n")
endforeach()
string(APPEND body "  std::string_view{},\n};\n}  // namespace\n")
list(LENGTH FILES count)
string(APPEND body "std::span<const std::string_view> migration_scripts() { return {scripts, ${count}}; }\n}  // namespace zuvo::store\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
