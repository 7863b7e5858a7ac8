# DLLs that are not among the system's "known DLLs" are never imported the ordinary way: the
# loader would look for them first in the program's folder, which a per-user install leaves
# writable to anything the user runs. They are delay-loaded instead: the first call loads them
# through LoadLibrary, which searches only the system directory once the program has called
# SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) (the first thing wWinMain does).
#
# qz_delay_load_library(<name>) makes the target qz_delay_<name>: a delay-import library for
# <name>.dll with every function of the toolchain's import library lib<name>.a.
set(QZ_DELAY_LOADED hid setupapi gdiplus comctl32)

function(qz_delay_load_library name)
  set(target qz_delay_${name})
  if(TARGET ${target})
    return()
  endif()
  find_library(import_lib ${name} REQUIRED NO_CACHE)
  string(REGEX REPLACE "gcc$|g\\+\\+$|gcc-posix$|g\\+\\+-posix$" "" prefix "${CMAKE_CXX_COMPILER}")
  find_program(QZ_NM NAMES ${prefix}nm x86_64-w64-mingw32-nm REQUIRED)
  find_program(QZ_DLLTOOL NAMES ${prefix}dlltool x86_64-w64-mingw32-dlltool REQUIRED)
  execute_process(COMMAND ${QZ_NM} ${import_lib} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "I __imp_[A-Za-z0-9_@]+" imports "${symbols}")
  list(REMOVE_DUPLICATES imports)
  set(def "LIBRARY ${name}.dll\nEXPORTS\n")
  foreach(entry ${imports})
    string(REPLACE "I __imp_" "" function "${entry}")
    string(APPEND def "${function}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/delay_load)
  file(WRITE ${dir}/${name}.def "${def}")
  add_custom_command(OUTPUT ${dir}/lib${name}_delay.a
    COMMAND ${QZ_DLLTOOL} --input-def ${dir}/${name}.def --dllname ${name}.dll
            --output-delaylib ${dir}/lib${name}_delay.a
    DEPENDS ${dir}/${name}.def
    COMMENT "Delay-import library for ${name}.dll")
  add_custom_target(${target}_lib DEPENDS ${dir}/lib${name}_delay.a)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${dir}/lib${name}_delay.a)
  add_dependencies(${target} ${target}_lib)
endfunction()

# The system libraries of a target, with every delay-loaded one replaced by its delay library.
function(qz_system_libs out)
  set(result)
  foreach(lib ${ARGN})
    if(lib IN_LIST QZ_DELAY_LOADED)
      qz_delay_load_library(${lib})
      list(APPEND result qz_delay_${lib})
    else()
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
