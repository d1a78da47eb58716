#pragma once

// Every limit of the value layer lives here, each with the reason for its default.
// A limit that is hit is an orderly error, never a crash.

#include <cstddef>
#include <cstdint>

namespace qel::types::limits {

// Nesting budget of the JSON readers: entering an array or object spends one unit, and entering
// one with a single unit left fails, so 127 levels read and the 128th is refused. Values that
// arrive by other roads (JavaScript objects, expression results) are held to the same depth where
// they enter, so every later walk over a value stays shallow.
inline constexpr std::uint32_t json_nesting_budget = 128;

// Deepest value accepted from outside the JSON readers: the same 127 levels the readers allow.
inline constexpr std::uint32_t max_value_depth = json_nesting_budget - 1;

// Most values a value coming from JavaScript may hold (each element, member value and the value
// itself). An object or array met again at another place is held once where the value stays
// shared (a context) and counts at each place where it must be copied out as a tree (a decision
// document). 2^24 is far beyond any context or document written by hand or by a tool (a
// document of 100 MB of JSON holds a few million values), and refuses at once an object graph
// that repeats one object at each of 25 levels, which would otherwise expand to 2^25 objects and
// gigabytes, or a proxy that claims billions of array elements.
inline constexpr std::uint64_t max_converted_values = std::uint64_t{1} << 24;

// Recursive walks that might still go deep (parser, compiler, value walks) switch to a fresh stack
// when no more than this much of the current one is left.
inline constexpr std::size_t stack_red_zone = 128 * 1024;

// Size of each fresh stack segment handed out when the red zone is reached.
inline constexpr std::size_t stack_segment_size = 2 * 1024 * 1024;

// Most integers a numeric interval may expand to when a loop walks it ([1..10] becomes ten
// numbers). Tables iterate over ranges of days, ages or amounts, far below a million; a range
// such as [0..1e15] would otherwise be materialised and exhaust memory.
inline constexpr std::uint64_t max_interval_elements = 1'000'000;

// Step budget of one expression run. Each executed opcode is a step, and walking something big
// costs one step per element, member or 16 bytes of text (searching an array, comparing texts,
// passing a large argument to a built-in). A loop over a million-element interval or context
// array with an ordinary body takes ten to twenty million steps; 2^26 stays well above that and
// still ends, within about a second, a run whose nested loops would otherwise go on for hours.
inline constexpr std::uint64_t max_evaluation_steps = std::uint64_t{1} << 26;

// Memory budget of one expression run, in units: each element or member put into a new array or
// object (a value slot of about 24 bytes), each 8 bytes of new text, and four for each new
// array, object or text itself. 2^23 units hold eight million-element arrays; a run that doubles a text in a chain of assignments or flattens the
// same big array into itself over and over stops at about 200 MB instead of exhausting memory.
inline constexpr std::uint64_t max_evaluation_memory_units = std::uint64_t{1} << 23;

// Largest tree a result may expand to when it is converted (to a JSON value, a JavaScript value
// or a rendered text), in the units of the memory budget above, where a container held in several
// places counts in each of them. A run can share one container twice at each of 40 levels in a
// few hundred bytes of source, which written out is 2^40 leaves; such a result is refused. The
// memory budget bounds what one run builds, so any result made of new values fits, and so does a
// context of eight million elements or 64 MB of text handed back whole.
inline constexpr std::uint64_t max_result_expansion_units = max_evaluation_memory_units;

// Largest tree the trace of one evaluation may expand to, all its entries together (each node's
// input and output, its trace data), in the units above. Nodes hand on what they were given and
// every input holds the outputs before it under "$nodes", so a chain of a few dozen nodes shares
// its way to an exponential trace without any node building much. Eight times one result's
// budget leaves room for a large context carried through many nodes, and keeps the writing of
// the largest trace admitted to seconds.
inline constexpr std::uint64_t max_trace_expansion_units = 8 * max_result_expansion_units;

// Compiled sources each thread of the Node.js module keeps, so that a source given again is not
// compiled again: an application evaluates a few hundred distinct sources at most, and 4096 of
// them cost a few megabytes. The sources kept hold at most 16 MiB of text per thread, so that a
// stream of large, never repeated sources cannot pile up.
inline constexpr std::size_t max_kept_programs = 4096;
inline constexpr std::size_t max_kept_program_source_bytes = std::size_t{16} << 20;

// Regular expressions of the expression language (matches, extract) are compiled at every call,
// from text the caller wrote. Groups and repetitions may nest this deep, so that no later walk
// over a pattern goes deep; the 251st level is refused.
inline constexpr std::uint32_t regex_nesting_limit = 250;

// Memory a compiled regular expression may use: the engine charges its compiled program and the
// caches it builds while matching to this budget. A pattern whose program does not fit is
// refused; matching that runs out of cache space falls back to the slower linear-time engine.
inline constexpr std::int64_t regex_memory_budget = std::int64_t{10} << 20;

// Memory one JavaScript runtime of function nodes may allocate. A handler is business logic over
// one decision's input, which needs a few megabytes at most; without a bound one node could take
// the whole host process. 256 MiB leaves room for big inputs and libraries and ends the node with
// the engine's out-of-memory error instead.
inline constexpr std::size_t js_memory_limit = std::size_t{256} << 20;

// How far past js_memory_limit a context may go while it makes the intrinsics it makes only when
// code first reaches them (Date, RegExp, Map and Set, the typed arrays, WeakRef; about 15 KiB at
// most, see core/js/engine_fixes.cmake): the engine cannot stop halfway through making them, so
// code that has filled its memory still finds them whole. 64 KiB is four times the largest.
inline constexpr std::size_t js_lazy_intrinsic_room = std::size_t{64} << 10;

// The memory of a JavaScript runtime (core/js/runtime_heap.h): blocks up to
// js_heap_small_block_bytes are cut from chunks of js_heap_chunk_bytes, at most
// js_heap_chunk_bytes_limit of them per runtime (a full context takes about 300 KiB, zod loaded
// about 2 MiB), and each thread keeps up to js_heap_cached_chunk_bytes of chunks of finished
// runtimes for its next ones. Past the chunk limit blocks come from malloc, so memory parked on
// the free lists of one block size stays within that limit whatever the code allocates.
inline constexpr std::size_t js_heap_small_block_bytes = 512;
inline constexpr std::size_t js_heap_chunk_bytes = std::size_t{64} << 10;
inline constexpr std::size_t js_heap_chunk_bytes_limit = std::size_t{8} << 20;
inline constexpr std::size_t js_heap_cached_chunk_bytes = std::size_t{2} << 20;

// Fresh JavaScript runtimes (each with its full context, nothing run in it) that a thread keeps
// made ahead for the first version-2 function node of its next evaluations: making one is most
// of a plain node's time, and the thread makes it when it has nothing else to run. Each serves
// one evaluation only. Two cover an evaluation arriving while the last one still runs; each
// holds about 57 KiB of the engine's blocks (about 610): one 64 KiB chunk of its runtime heap and
// the few blocks over 512 bytes.
inline constexpr std::size_t function_engines_made_ahead = 2;

// What the console of one version-2 handler call keeps while the evaluation traces: at most this
// many entries and this many bytes of logged text (the JSON texts of the arguments). A trace is
// read by a person; 10 000 entries or 4 MiB is far more than anyone reads, while a loop that logs
// each of a million elements, or a few logged copies of a large input, would otherwise hold
// gigabytes of native memory outside the runtime's own limit. Past either bound the log ends with
// one entry saying that it was cut, and later calls record nothing.
inline constexpr std::size_t max_console_log_entries = 10'000;
inline constexpr std::size_t max_console_log_bytes = std::size_t{4} << 20;

// Longest text of a function node's error (a thrown value, an error's message and stack, a
// script's exception), in bytes. The text lands in the evaluation's error and again in the trace's
// error line; a real message and stack are a few kilobytes, so 64 KiB keeps all of one while a
// thrown 50 MiB string is cut, on a character boundary, and marked as cut.
inline constexpr std::size_t max_function_error_bytes = std::size_t{64} << 10;

// Native stack that JavaScript may use below the point where the binding enters the engine.
// Deep JavaScript recursion then throws the engine's stack-overflow error long before the
// thread's stack (8 MiB for workers) runs out; 1 MiB holds thousands of ordinary frames.
inline constexpr std::size_t js_stack_limit = std::size_t{1} << 20;

// Stack kept free below the engine's allowance for the native code the engine calls back into.
inline constexpr std::size_t js_stack_reserve = 64 * 1024;

// Most values (elements and members, each nested array or object counted too) one conversion of
// a JavaScript value into a Variable may produce. JavaScript can reference one object many times
// over, so a small value can stand for an enormous tree once copied; 2^23 values (about 200 MB of
// Variables) is far above any decision's data and stops such a copy in well under a second.
inline constexpr std::uint64_t max_js_conversion_values = std::uint64_t{1} << 23;

// Passes one walk of a decision graph may start over: a switch that cuts branches restarts the
// walk from the input node, and each switch is decided once, so a walk restarts at most once per
// switch. Every pass revisits the graph, so a graph of many thousands of cutting switches would
// take quadratic time; past this many restarts the evaluation fails instead of returning the
// result of an unfinished pass. Real decisions hold a handful of switches.
inline constexpr std::uint64_t max_walk_restarts = 1000;

// The walk's per-node state and stack are kept by each thread for its next walks, so that a walk
// allocates none of them; storage grown past this many node slots is let go instead of being
// kept (a walk of a larger graph allocates its own).
inline constexpr std::size_t max_kept_walk_node_slots = 1024;

// Node runs and decision loads of one evaluation, nested decisions and the evaluations its
// function code starts included. A small document whose decision nodes load itself again, a
// few times per level, costs work exponential in its depth while every level stays under the
// depth limit; past this many the evaluation fails. Real models run a few hundred nodes, or a
// few tens of thousands with decision nodes over long lists.
inline constexpr std::uint64_t max_evaluation_node_runs = 100'000;

// How long an evaluation may hold the JavaScript thread. A decision whose nodes never wait for
// another thread runs there at once when nothing else is in flight (no hand-over to a worker and
// back); one that took longer than this there twice in a row (a single run may have been
// preempted; its first evaluation there, which compiles the texts it meets, is let off) is sent
// to the workers from then on, so a heavy decision holds the event loop at most three times. A
// millisecond is what a timer or an I/O callback
// may be late by without anyone noticing, and twenty times a large table's evaluation.
inline constexpr std::uint64_t max_inline_evaluation_micros = 1'000;

// How much of a burst (calls issued before the first is awaited) the JavaScript thread evaluates
// itself before it hands the rest to the workers: about what waking a sleeping worker and
// hearing back from it costs on a virtual machine, so a small burst is done before a worker
// could have started, and a large one still runs side by side.
inline constexpr std::uint64_t max_inline_burst_micros = 50;

// An expression or template that ran on the JavaScript thread in less than this is answered
// there even when many are issued at once: handing one to a worker and settling it from there
// costs that thread about this much itself, so the workers could only make a burst slower.
inline constexpr std::uint64_t max_cheap_inline_run_nanos = 8'000;

// Expression steps of all the decision-table cells of one evaluation together. Each cell keeps
// its own budget of max_evaluation_steps, and a cell that spends it fails as "no match"; a table
// of many such cells would otherwise cost rules × that budget. Twice one cell's budget: about
// two seconds, far above what real tables spend (a 200-rule table spends a few thousand).
inline constexpr std::uint64_t max_evaluation_table_steps = 2 * max_evaluation_steps;

// Documents a loader answers as JSON bytes, kept per engine by their bytes so that the same
// bytes give the same document and its plan again instead of being read and planned anew on
// every evaluation (a loader reading a file answers a new Buffer each time). Least recently used
// documents go first past either bound; a document larger than the byte bound is never kept.
inline constexpr std::size_t max_cached_loaded_documents = 256;
inline constexpr std::size_t max_cached_loaded_document_bytes = std::size_t{64} << 20;

// JSON Schema compiling and validation recurse inside the validator library, out of reach of
// stack growth. Both run where at least this much stack is left, on a fresh segment otherwise.
inline constexpr std::size_t schema_stack_headroom = 1536 * 1024;

// Less stack than this left inside the validator (a schema whose references loop without
// descending into the value, an absurdly deep value) ends the compile or the check with an
// error instead of overflowing.
inline constexpr std::size_t schema_stack_reserve = 384 * 1024;

// Longest "$ref" text of a schema. valijson matches a reference's document part with std::regex
// and resolves its pointer one recursion per token (empty tokens included); real references are
// a few dozen bytes.
inline constexpr std::size_t schema_reference_limit = 1024;

// Time the http module of function nodes allows to open a connection (DNS, TCP and TLS
// handshakes). A healthy endpoint answers within a second; 10 s tolerates a slow network yet ends
// a request to a host that silently drops packets instead of holding its evaluation.
inline constexpr std::int64_t http_connect_timeout_ms = 10'000;

// Time one request of the http module may take from start to the last byte of the response,
// redirects included. 60 s is generous for an API call made while a decision is evaluated and
// still ends one that trickles bytes forever.
inline constexpr std::int64_t http_total_timeout_ms = 60'000;

// Largest response body the http module reads. The whole body is held in memory and then parsed
// as JSON; 64 MiB is far beyond an API answer meant for a decision and keeps one response from
// filling the host's memory.
inline constexpr std::size_t http_max_response_bytes = std::size_t{64} << 20;

// Most redirects one request follows before it fails.
inline constexpr long http_max_redirects = 10;

// Longest URL a request of the http module sends (its text without the fragment, query
// parameters included); a longer one fails with "uri too long" and nothing is sent. Servers
// refuse far shorter request lines (8 KiB is common), and curl refuses URLs over 8 MB with no
// clear reason; 65 534 bytes is the most that HTTP libraries' URI types take.
inline constexpr std::size_t http_max_url_bytes = 65'534;

// Threads that sign requests of the http module. Asking a credential provider may block on a
// file, a credential command or an endpoint, so signing runs off the evaluation's worker; the
// providers keep what they fetched, so most signings are quick. Four let a slow endpoint hold up
// a few signings while others go on, and bound the threads a burst of signed requests can take.
inline constexpr std::size_t http_signing_threads = 4;

// Time a credential endpoint (a token exchange, a metadata service) has to connect, and to answer
// in full. Such endpoints answer in milliseconds; the short connect time also ends quickly the
// tries of metadata services where there are none.
inline constexpr std::int64_t credential_endpoint_connect_timeout_ms = 2'000;
inline constexpr std::int64_t credential_endpoint_total_timeout_ms = 10'000;

// Largest answer of a credential endpoint: a token answer is a few kilobytes.
inline constexpr std::size_t credential_endpoint_max_response_bytes = std::size_t{1} << 20;

// Time a command that hands out credentials (credential_process, the Azure command-line tool) may
// run. The Azure tool starts an interpreter and may refresh its token over the network, which
// takes seconds; 30 s allows for that and still ends a command that hangs (waiting for a login,
// for one) instead of holding the request.
inline constexpr std::int64_t credential_command_timeout_ms = 30'000;

// Most bytes read from such a command's output: its answer is a small JSON document.
inline constexpr std::size_t credential_command_max_output_bytes = std::size_t{1} << 20;

}  // namespace qel::types::limits
