# Helpers that keep the folder layout the single source of truth for what is built.

# kapro_sources(OUT dir...): the C++ sources and headers of the given folders.
function(kapro_sources out)
    set(files)
    foreach(dir ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# kapro_resources(target dir): files under dir/sql, dir/pg and dir/res become Qt resources at :/<folder>/...
function(kapro_resources target dir)
    file(GLOB_RECURSE res CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/sql/* ${CMAKE_SOURCE_DIR}/${dir}/pg/*
        ${CMAKE_SOURCE_DIR}/${dir}/res/*)
    if(res)
        get_filename_component(name ${dir} NAME)
        qt_add_resources(${target} "${name}_resources" PREFIX "/${name}" BASE ${CMAKE_SOURCE_DIR}/${dir} FILES ${res}
            OUTPUT_TARGETS res_targets)
        # The generated registration functions stay inside the library (the module exports only its entry points).
        if(res_targets)
            set_target_properties(${res_targets} PROPERTIES CXX_VISIBILITY_PRESET hidden)
        endif()
    endif()
endfunction()

# kapro_module_part(name deps...): static library producao_<name> from src/<name>.
function(kapro_module_part name)
    kapro_sources(srcs src/${name})
    add_library(producao_${name} STATIC ${srcs})
    set_target_properties(producao_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(producao_${name} PUBLIC ${ARGN})
    kapro_resources(producao_${name} src/${name})
endfunction()
