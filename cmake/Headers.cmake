# The include folders that keep the layers apart.
#
# Pure targets (standard C++ only) include from one generated folder that holds every header of
# src/ except those of Qt targets, as FOLDER/NAME.h links; Qt targets include from src/ itself. So
# a pure target cannot include a header of a Qt target, not even one in its own folder, and the
# build without Qt (preset "pure") then proves with the linker that it needs none of their code.
#
#   merix_pure_target(TARGET)       include from the pure folder; no moc
#   merix_qt_headers(HEADER...)     headers of the current folder that belong to Qt targets
#                                   (declared also in a build without Qt, so they never leak)
#   merix_qt_target(TARGET)         include from src/
#   merix_generate_pure_headers()   once, after every folder is added; also checks the folder
#                                   order below
#
# The folders of src/ in layers, lowest first. A folder includes headers of, and links targets
# of, only itself and folders on lower layers, so no folder includes one that includes it back.
# Every folder of src/ that holds a target must be named here; the README shows the same order.
set(MERIX_FOLDER_LAYERS
    "files resources"
    "config ipc wrensetup"
    "transfer ui app"
    "procedures"
    "link"
    "ferrum controls"
    "ferrum_chooser ioassign"
    "pulse"
    "commissioning"
    "mainwindow merixcfg"
    "startup")

get_filename_component(MERIX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(MERIX_PURE_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include/pure)

function(merix_pure_target target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${MERIX_PURE_INCLUDE_DIR})
    else()
        target_include_directories(${target} PUBLIC ${MERIX_PURE_INCLUDE_DIR})
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
    set_property(GLOBAL APPEND PROPERTY MERIX_PURE_TARGETS ${target})
    set_property(GLOBAL APPEND PROPERTY MERIX_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(merix_qt_headers)
    foreach(header IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY MERIX_QT_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
endfunction()

function(merix_qt_target target)
    target_include_directories(${target} PUBLIC ${MERIX_SOURCE_ROOT}/src)
    set_property(GLOBAL APPEND PROPERTY MERIX_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# The layer of src/FOLDER (0 lowest) into OUT; -1 for a folder outside src/ or the build's own.
function(merix_folder_layer folder out)
    set(index 0)
    foreach(layer IN LISTS MERIX_FOLDER_LAYERS)
        string(REPLACE " " ";" members "${layer}")
        if(folder IN_LIST members)
            set(${out} ${index} PARENT_SCOPE)
            return()
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} -1 PARENT_SCOPE)
endfunction()

# Refuses an include or a link that goes up or sideways in MERIX_FOLDER_LAYERS.
function(merix_check_folder_order)
    get_property(folders GLOBAL PROPERTY MERIX_FOLDERS)
    list(REMOVE_DUPLICATES folders)
    foreach(dir IN LISTS folders)
        file(RELATIVE_PATH folder ${MERIX_SOURCE_ROOT}/src ${dir})
        if(folder MATCHES "^\\.\\.|/")
            continue()  # a target of a test or benchmark folder
        endif()
        merix_folder_layer(${folder} layer)
        if(layer LESS 0)
            message(FATAL_ERROR "src/${folder} is not in MERIX_FOLDER_LAYERS "
                "(cmake/Headers.cmake): give it its layer")
        endif()
        # What its files include ...
        file(GLOB sources ${dir}/*.h ${dir}/*.cpp)
        foreach(source IN LISTS sources)
            file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*" "\\1" used "${line}")
                merix_folder_layer(${used} used_layer)
                if(NOT used STREQUAL folder AND used_layer GREATER_EQUAL layer)
                    file(RELATIVE_PATH name ${MERIX_SOURCE_ROOT} ${source})
                    message(FATAL_ERROR "${name} includes ${used}/, which is not below "
                        "${folder}/ in MERIX_FOLDER_LAYERS (cmake/Headers.cmake)")
                endif()
            endforeach()
        endforeach()
        # ... and what its targets link.
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            set(links)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(links ${target} LINK_LIBRARIES)
            endif()
            get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
            foreach(linked IN LISTS links interface_links)
                if(NOT TARGET "${linked}" OR linked MATCHES "::")
                    continue()
                endif()
                get_target_property(linked_dir ${linked} SOURCE_DIR)
                file(RELATIVE_PATH used ${MERIX_SOURCE_ROOT}/src ${linked_dir})
                merix_folder_layer("${used}" used_layer)
                if(NOT used STREQUAL folder AND used_layer GREATER_EQUAL layer)
                    message(FATAL_ERROR "${target} (src/${folder}) links ${linked} of src/${used}, "
                        "which is not below it in MERIX_FOLDER_LAYERS (cmake/Headers.cmake)")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

function(merix_generate_pure_headers)
    file(GLOB headers CONFIGURE_DEPENDS ${MERIX_SOURCE_ROOT}/src/*/*.h)
    get_property(qt_headers GLOBAL PROPERTY MERIX_QT_HEADERS)
    if(qt_headers)
        list(REMOVE_ITEM headers ${qt_headers})
    endif()
    file(REMOVE_RECURSE ${MERIX_PURE_INCLUDE_DIR})
    foreach(header IN LISTS headers)
        file(RELATIVE_PATH name ${MERIX_SOURCE_ROOT}/src ${header})
        get_filename_component(folder ${MERIX_PURE_INCLUDE_DIR}/${name} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${header} ${MERIX_PURE_INCLUDE_DIR}/${name} SYMBOLIC COPY_ON_ERROR)
    endforeach()

    # A target that offers src/ hands every Qt header to its users: no pure target may be one or
    # link one.
    get_property(pure_targets GLOBAL PROPERTY MERIX_PURE_TARGETS)
    foreach(target IN LISTS pure_targets)
        get_target_property(links ${target} LINK_LIBRARIES)
        foreach(offering IN LISTS target links)
            if(TARGET ${offering} AND NOT offering MATCHES "::")
                get_target_property(includes ${offering} INTERFACE_INCLUDE_DIRECTORIES)
                if("${MERIX_SOURCE_ROOT}/src" IN_LIST includes)
                    message(FATAL_ERROR "${target} is pure, but ${offering} offers all of src/ "
                        "(Qt headers included): give ${offering} merix_pure_target() instead of "
                        "src/ as its include folder (cmake/Headers.cmake)")
                endif()
            endif()
        endforeach()
    endforeach()
    merix_check_folder_order()
endfunction()
