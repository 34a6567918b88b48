# embed_text(INPUT OUTPUT NAMESPACE FUNCTION): writes a .cpp whose function returns INPUT's text.
function(embed_text input output ns fn)
  file(READ "${input}" text)
  # The raw string's closing sequence must not occur in the text itself.
  set(delim "kv_embed")
  string(FIND "${text}" ")${delim}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the sequence )${delim}\" and cannot be embedded")
  endif()
  set(content "// Made by CMake from ${input}; edit that file instead.\n#include <string_view>\n\nnamespace ${ns} {\n\nstd::string_view ${fn}() {\n    static constexpr std::string_view text = R\"${delim}(${text})${delim}\";\n    return text;\n}\n\n}  // namespace ${ns}\n")
  # Through a copy, so an unchanged script leaves the .cpp untouched and nothing rebuilds.
  file(WRITE "${output}.new" "${content}")
  configure_file("${output}.new" "${output}" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
endfunction()
