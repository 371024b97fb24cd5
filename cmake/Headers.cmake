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
#   merix_generate_pure_headers()   once, after every folder is added

get_filename_component(MERIX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(MERIX_PURE_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include/pure)

function(merix_pure_target target)
    target_include_directories(${target} PUBLIC ${MERIX_PURE_INCLUDE_DIR})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set_property(GLOBAL APPEND PROPERTY MERIX_PURE_TARGETS ${target})
endfunction()

function(merix_qt_headers)
    foreach(header IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY MERIX_QT_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
endfunction()

function(merix_qt_target target)
    target_include_directories(${target} PUBLIC ${MERIX_SOURCE_ROOT}/src)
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
endfunction()
