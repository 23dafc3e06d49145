# Run as a script (cmake -P) by the build before the core library is compiled.
# Checks what the folders promise about each other:
#   - the core includes no Qt module beyond QtCore, even spelled <QtWidgets/...>,
#     which its include path would otherwise reach through Qt's common folder;
#   - no file includes a folder above its own: app above ui above core, and inside
#     core and ui the folders in the order CORE_FOLDERS and UI_FOLDERS give;
#   - no path names a file in both core and ui, so an include never depends on the
#     order of the include roots.
# Input: SOURCE_DIR (src), CORE_FOLDERS, UI_FOLDERS, STAMP (touched when all holds).

set(problems)

# A rank per folder: core folders first, then ui folders, then app.
set(rank 0)
foreach(folder ${CORE_FOLDERS})
    set(rank_core_${folder} ${rank})
    math(EXPR rank "${rank} + 1")
endforeach()
foreach(folder ${UI_FOLDERS})
    set(rank_ui_${folder} ${rank})
    math(EXPR rank "${rank} + 1")
endforeach()
set(rank_app ${rank})

# The rank of an included path, resolved the way the compiler resolves it from a file
# of the given layer; empty for a path outside our folders (generated forms, libraries).
function(included_rank layer path out)
    string(REGEX MATCH "^[^/]+" top "${path}")
    set(result "")
    if(layer STREQUAL "app" AND top STREQUAL "app")
        set(result ${rank_app})
    elseif(NOT layer STREQUAL "core" AND EXISTS "${SOURCE_DIR}/ui/${path}"
           AND DEFINED rank_ui_${top})
        set(result ${rank_ui_${top}})
    elseif(EXISTS "${SOURCE_DIR}/core/${path}" AND DEFINED rank_core_${top})
        set(result ${rank_core_${top}})
    endif()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp"
     "${SOURCE_DIR}/ui/*.h" "${SOURCE_DIR}/ui/*.cpp"
     "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp")

foreach(source ${sources})
    string(REGEX MATCH "^[^/]+" layer "${source}")
    if(layer STREQUAL "app")
        set(own ${rank_app})
    else()
        string(REGEX REPLACE "^[^/]+/([^/]+)/.*" "\\1" folder "${source}")
        if(NOT DEFINED rank_${layer}_${folder})
            list(APPEND problems "${source}: the folder ${layer}/${folder} is in no layer list")
            continue()
        endif()
        set(own ${rank_${layer}_${folder}})
    endif()

    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2"
               parsed "${line}")
        list(GET parsed 0 quote)
        list(GET parsed 1 path)
        if(quote STREQUAL "<")
            if(layer STREQUAL "core" AND path MATCHES "^Qt[A-Za-z]+/" AND NOT path MATCHES "^QtCore/")
                list(APPEND problems "${source}: the core includes <${path}>, beyond QtCore")
            endif()
        elseif(path MATCHES "/")
            included_rank(${layer} "${path}" target)
            if(NOT target STREQUAL "" AND target GREATER own)
                list(APPEND problems "${source}: includes \"${path}\" from a folder above its own")
            endif()
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE core_files RELATIVE "${SOURCE_DIR}/core" "${SOURCE_DIR}/core/*/*")
foreach(path ${core_files})
    if(EXISTS "${SOURCE_DIR}/ui/${path}")
        list(APPEND problems "${path}: both core/${path} and ui/${path} exist")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The folders' layering does not hold:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
