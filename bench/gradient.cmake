add_executable(bench_gradient ${CMAKE_CURRENT_LIST_DIR}/bench_gradient.cpp)
target_include_directories(bench_gradient PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_gradient PRIVATE tunora_ui_views Qt6::Quick simdjson::simdjson)
