# The controller's side of the inspector: corner hold, panel hosting, page
# styles and the operator PIN (core, tool and keypad).
tavelune_gui_test(inspector_hosting_tests app/inspector_hosting_test.cpp)

tavelune_core_test(operator_pin_tests core/operator_pin_test.cpp)
target_compile_definitions(operator_pin_tests PRIVATE TAVELUNE_TOOL="$<TARGET_FILE:tavelune-tool>")
add_dependencies(operator_pin_tests tavelune-tool)
