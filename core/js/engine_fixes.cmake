# Fixes to QuickJS-ng 0.8.0 itself, applied to a copy of quickjs.c in the build tree (the fetched
# sources stay as their checked tarball has them). Each fix replaces one exact text that must occur
# exactly once; otherwise the configure stops, so that another engine version is never half-fixed.
#
# Module records outlive their context. A module whose top-level await is still pending when its
# context goes (it waits on a promise nothing settles, or on a timer the runtime drops) leaves the
# reaction functions of its evaluation promise behind, each holding a counted reference to the
# module record. The context freed its records first and those functions later, when the runtime
# collected what was left, so releasing the reference wrote into freed memory and ended the
# process. The records now wait in a list of the runtime and are freed after its last collection.

function(qel_replace_once text_variable original replacement)
  set(text "${${text_variable}}")
  string(FIND "${text}" "${original}" first)
  if(first EQUAL -1)
    message(FATAL_ERROR "QuickJS-ng fix: text not found:\n${original}")
  endif()
  string(LENGTH "${original}" length)
  math(EXPR after "${first} + ${length}")
  string(SUBSTRING "${text}" ${after} -1 rest)
  string(FIND "${rest}" "${original}" second)
  if(NOT second EQUAL -1)
    message(FATAL_ERROR "QuickJS-ng fix: text found more than once:\n${original}")
  endif()
  string(REPLACE "${original}" "${replacement}" text "${text}")
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

function(qel_fix_quickjs_source source output)
  file(READ "${source}" text)
  # The runtime's list of released module records.
  qel_replace_once(text
    "    struct list_head tmp_obj_list; /* used during GC */\n"
    "    struct list_head tmp_obj_list; /* used during GC */\n    struct list_head released_modules;\n")
  qel_replace_once(text
    "    init_list_head(&rt->gc_zero_ref_count_list);\n    rt->gc_phase = JS_GC_PHASE_NONE;\n"
    "    init_list_head(&rt->gc_zero_ref_count_list);\n    init_list_head(&rt->released_modules);\n    rt->gc_phase = JS_GC_PHASE_NONE;\n")
  # A record its context lets go joins that list instead of being freed...
  qel_replace_once(text
    "    list_del(&m->link);\n    js_free(ctx, m);\n}\n"
    "    list_del(&m->link);\n    list_add_tail(&m->link, &ctx->rt->released_modules);\n}\n")
  # ...and is freed once every object of the runtime is.
  qel_replace_once(text
    "    assert(list_empty(&rt->gc_obj_list));\n\n    /* free the classes */\n"
    "    assert(list_empty(&rt->gc_obj_list));\n\n    list_for_each_safe(el, el1, &rt->released_modules) {\n        js_free_rt(rt, list_entry(el, JSModuleDef, link));\n    }\n\n    /* free the classes */\n")
  # Written only when it changes, so that configuring again rebuilds nothing.
  set(written "")
  if(EXISTS "${output}")
    file(READ "${output}" written)
  endif()
  if(NOT written STREQUAL text)
    file(WRITE "${output}" "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()
