# The "<name>=<path>" items that the products' global properties list (NEMBRA_VST3_BUNDLES,
# NEMBRA_FACTORY_PRESETS), for the build files and for scripts run with cmake -P alike.

# nembra_split_entry(<item> <name variable> <path variable>)
function(nembra_split_entry item name_variable path_variable)
    string(FIND "${item}" "=" separator)
    string(SUBSTRING "${item}" 0 ${separator} name)
    math(EXPR path_start "${separator} + 1")
    string(SUBSTRING "${item}" ${path_start} -1 path)
    set(${name_variable} "${name}" PARENT_SCOPE)
    set(${path_variable} "${path}" PARENT_SCOPE)
endfunction()

# nembra_entry_rows(<output variable> <item>...): the items as C++ initialiser rows,
# { "<name>", "<path>" }, one a line, for a generated .inc file.
function(nembra_entry_rows output_variable)
    set(rows "")
    foreach(item IN LISTS ARGN)
        nembra_split_entry("${item}" name path)
        string(APPEND rows "    { \"${name}\", \"${path}\" },\n")
    endforeach()
    set(${output_variable} "${rows}" PARENT_SCOPE)
endfunction()
