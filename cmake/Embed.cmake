# lumara_embed(TARGET SYMBOL FILE): compiles FILE into TARGET as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned int SYMBOL_len;
# The file is read at build time and never copied into the source tree.
function(lumara_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed/${symbol}.c")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/embed"
    COMMAND xxd -i -n ${symbol} "${file}" > "${out}"
    DEPENDS "${file}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
