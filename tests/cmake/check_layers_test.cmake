# Runs cmake/CheckLayers.cmake on small trees: a clean one must pass, each wrong-way include must
# fail and name the file that holds it.
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.24)

# A folder of this run's own: two test runs in one build folder must not write each other's trees.
string(TIMESTAMP now "%s%f")
string(RANDOM LENGTH 8 RANDOM_SEED "${now}" run)
set(WORK_DIR "${WORK_DIR}/${run}")

# file|include lines, one a file. "data/platform" is a folder of data, not the platform layer;
# "json/json.h" only exists beside core/instant.h; "build_settings.h" is a generated header. Each
# folder of features is a group of screens, reaching into another only for what it lists as shared.
set(clean_tree
  "main.cpp|#include \"app/root.h\""
  "app/root.h|#include \"features/home/home_model.h\""
  "features/home/home_model.h|#include \"application/state/todo_controller.h\"\n#include \"../settings/settings_page.h\""
  "features/settings/settings_page.h|#include \"core/instant.h\""
  "features/settings/settings_rules.h|#include \"settings_page.h\""
  "features/settings/shared_headers.txt|# what other groups may include\nsettings_page.h"
  "features/todos/lists/list_model.h|#include \"features/todos/editor/editor_rules.h\"\n#include \"list_rules.h\""
  "features/todos/lists/list_rules.h|#include \"domain/todo/todo.h\""
  "features/todos/editor/editor_rules.h|#include \"domain/todo/todo.h\""
  "features/todos/editor/shared_headers.txt|  editor_rules.h  "
  "application/state/todo_controller.h|#include \"data/local/store.h\"\n#include \"platform/share/share.h\""
  "data/local/store.h|#include \"domain/todo/todo.h\"\n#include \"data/platform/device_languages.h\""
  "data/platform/device_languages.h|#include <QtCore/QString>"
  "platform/share/share.h|#include \"domain/todo/todo.h\"\n#include \"build_settings.h\""
  "domain/todo/todo.h|#include \"core/instant.h\"\n#include \"l10n/texts.h\""
  "l10n/texts.h|#include \"core/instant.h\""
  "core/instant.h|#include \"json/json.h\"\n#include <vector>"
  "core/json/json.h|#include \"../instant.h\"")

# file|added include
set(wrong_way
  "core/instant.h|#include \"l10n/texts.h\""
  "core/json/json.h|#include \"../../l10n/texts.h\""
  "core/instant.h|#include <domain/todo/todo.h>"
  "l10n/texts.h|#include \"domain/todo/todo.h\""
  "domain/todo/todo.h|#include \"data/local/store.h\""
  "data/local/store.h|#include \"platform/share/share.h\""
  "platform/share/share.h|#include \"data/local/store.h\""
  "application/state/todo_controller.h|#include \"features/home/home_model.h\""
  "features/home/home_model.h|  #  include \"app/root.h\""
  "features/settings/settings_page.h|#include \"features/home/home_model.h\""
  "features/todos/editor/editor_rules.h|#include \"../lists/list_rules.h\""
  "features/home/home_model.h|#include \"features/settings/settings_rules.h\"")

function(write_clean_tree dir)
  file(REMOVE_RECURSE "${dir}")
  foreach(entry IN LISTS clean_tree)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE "${dir}/src/${path}" "#pragma once\n${text}\n")
  endforeach()
endfunction()

function(run_check dir rc_var output_var)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${dir} -P "${CHECK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")
set(dir "${WORK_DIR}/clean")
write_clean_tree("${dir}")
run_check("${dir}" rc output)
if(NOT rc EQUAL 0)
  list(APPEND failures "clean tree failed:\n${output}")
endif()

set(index 0)
foreach(entry IN LISTS wrong_way)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  set(dir "${WORK_DIR}/wrong${index}")
  write_clean_tree("${dir}")
  file(APPEND "${dir}/src/${path}" "${line}\n")
  run_check("${dir}" rc output)
  if(rc EQUAL 0)
    list(APPEND failures "passed with ${line} in src/${path}")
  elseif(NOT output MATCHES "src/${path} includes")
    list(APPEND failures "failed without naming src/${path}:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
