# Which headers a target sees. The engine, the composition root, tests,
# benchmarks and fuzz targets are inner targets and see the whole tree
# (scripts/include-rules.txt still keeps the directions between them). The
# areas outside the engine (numlib/, runtime/, graphics/, formats/, EXE/ and
# the console driver) see only the two faces, staged in a folder of the build
# tree, and their own folder: a stray include of an internal header does not
# compile there.

# The faces and the leaves they include (docs/design.md, "Faces").
set(OZM_FACE_HEADERS
    engine/engine.h
    engine/builtin.h
    engine/runtime_face.h
    engine/parts_face.h
    system/host_kit.h
    engine/base/status.h
    engine/base/errors.def
    engine/base/intops.h
    numlib/random/random.h)

set(OZM_FACES_DIR ${PROJECT_BINARY_DIR}/faces)
set(OZM_AREAS_DIR ${PROJECT_BINARY_DIR}/areas)
# Links, so that the staged faces are the sources themselves; staged anew at
# every configure, so that nothing stays behind from an older list.
file(REMOVE_RECURSE ${OZM_FACES_DIR} ${OZM_AREAS_DIR})
foreach(face ${OZM_FACE_HEADERS})
    get_filename_component(folder ${OZM_FACES_DIR}/${face} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${face} ${OZM_FACES_DIR}/${face} SYMBOLIC)
endforeach()

add_library(ozm_faces INTERFACE)
target_include_directories(ozm_faces INTERFACE ${OZM_FACES_DIR})

# A target inside the engine's tree: it sees every header of the project.
function(ozm_inner_area target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A target of an area outside the engine: it sees the faces and the folder
# of its own area (the first folder of the directory that defines it).
function(ozm_outer_area target)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" area "${path}")
    ozm_see_area(${target} ${area})
    target_link_libraries(${target} PRIVATE ozm_faces)
endfunction()

# An outer area whose builtins compute with the dense kernels: it also sees
# engine/kernels, a leaf that includes no engine header.
function(ozm_see_kernels target)
    set(root ${OZM_AREAS_DIR}/kernels)
    if(NOT EXISTS ${root}/engine/kernels)
        file(MAKE_DIRECTORY ${root}/engine)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/engine/kernels ${root}/engine/kernels SYMBOLIC)
    endif()
    target_include_directories(${target} PRIVATE ${root})
endfunction()

# A target sees the folder of an outer area: its own, or one it builds on
# (the runtime on graphics); also a folder or a header inside one (the
# graphics libraries see the rooms and headers their rules name).
function(ozm_see_area target)
    foreach(area ${ARGN})
        string(REPLACE "/" "-" name ${area})
        set(root ${OZM_AREAS_DIR}/${name})
        if(NOT EXISTS ${root}/${area})
            get_filename_component(folder ${root}/${area} DIRECTORY)
            file(MAKE_DIRECTORY ${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${area} ${root}/${area} SYMBOLIC)
        endif()
        target_include_directories(${target} PRIVATE ${root})
    endforeach()
endfunction()

# A library of rooms of an outer area (graphics/model, graphics/commands,
# graphics/render): it sees the faces and the folders and headers given,
# not its whole area.
function(ozm_outer_rooms target)
    ozm_see_area(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE ozm_faces)
endfunction()

# What a host that writes pictures sees of graphics: the Qt drawing table
# and the two headers its own headers include (the renderer's table and the
# plot style it draws with).
function(ozm_see_graphics_qt target)
    ozm_see_area(${target} graphics/qt graphics/render/drawing/drawing_ops.h
                 graphics/model/plot_style.h)
endfunction()

# A host of the application runtime (ozm-app, the window shell): it sees the
# runtime's face, runtime/runtime.h, and the host contract it includes, and
# nothing else of runtime/.
set(OZM_RUNTIME_FACE_HEADERS
    runtime/runtime.h
    runtime/block/host_contract.h
    runtime/block/host_contract.def)
function(ozm_see_runtime_face target)
    set(root ${OZM_AREAS_DIR}/runtime-face)
    if(NOT EXISTS ${root}/runtime/runtime.h)
        foreach(face ${OZM_RUNTIME_FACE_HEADERS})
            get_filename_component(folder ${root}/${face} DIRECTORY)
            file(MAKE_DIRECTORY ${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${face} ${root}/${face} SYMBOLIC)
        endforeach()
    endif()
    target_include_directories(${target} PRIVATE ${root})
endfunction()
