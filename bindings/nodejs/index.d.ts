// Types of the qel module's exported surface.

/** A value as the module hands it back: anything JSON can hold. */
export type QelValue = null | boolean | number | string | QelValue[] | { [key: string]: QelValue };

/**
 * A value the module reads as JSON: a context, a custom node's output or configuration. Any
 * object type is taken, interfaces and classes included, and read by its enumerable own
 * properties. Numbers must be finite; object properties whose value is undefined are left out;
 * undefined elsewhere, bigints, symbols and functions are refused when the value is read.
 */
export type QelContext = null | boolean | number | string | object;

/**
 * A result value. Integers from 2^63 to 2^64 - 1 arrive as strings of their digits, since a
 * number would lose them.
 */
export type QelResult = QelValue;

/**
 * Errors thrown or rejected by the module carry the Node-API status name as `code`:
 * "StringExpected" and "InvalidArg" for refused arguments, "GenericFailure" for failed
 * evaluations, whose message is the error's JSON text (an object with a "type" key).
 */
export interface QelError extends Error {
  code: string;
}

/** Evaluates a standard expression against the context (null when left out). */
export function evaluateExpressionSync(expression: string, context?: QelContext): QelResult;

/** Evaluates a unary test of the context's "$" value. */
export function evaluateUnaryExpressionSync(expression: string, context: QelContext): boolean;

/** Renders a template whose "{{ ... }}" parts are expressions. */
export function renderTemplateSync(template: string, context: QelContext): QelResult;

/** evaluateExpressionSync, evaluated off the JavaScript thread. */
export function evaluateExpression(expression: string, context?: QelContext): Promise<QelResult>;

/** evaluateUnaryExpressionSync, evaluated off the JavaScript thread. */
export function evaluateUnaryExpression(expression: string, context: QelContext): Promise<boolean>;

/** renderTemplateSync, rendered off the JavaScript thread. */
export function renderTemplate(template: string, context: QelContext): Promise<QelResult>;

// The decision document, in the object form its JSON text has (the form toBuffer writes). Members
// marked optional take the default their comment gives.

/** A decision: its nodes and the edges between them. */
export interface QelDecisionDocument {
  nodes: readonly QelDocumentNode[];
  edges: readonly QelDocumentEdge[];
}

/** One node of a document, typed by its kind ("type"). */
export type QelDocumentNode =
  | QelInputNode
  | QelOutputNode
  | QelFunctionNode
  | QelSubDecisionNode
  | QelDecisionTableNode
  | QelExpressionNode
  | QelSwitchNode
  | QelCustomNode;

/** The tag of a node kind. */
export type QelNodeKind = QelDocumentNode['type'];

interface QelNodeIdentity {
  /** Unique in the document; edges name it. */
  id: string;
  /** Shown in the trace; later nodes see the node's output under it. */
  name: string;
}

export interface QelInputNode extends QelNodeIdentity {
  type: 'inputNode';
  content?: QelSchemaContent;
}

export interface QelOutputNode extends QelNodeIdentity {
  type: 'outputNode';
  content?: QelSchemaContent;
}

export interface QelFunctionNode extends QelNodeIdentity {
  type: 'functionNode';
  content: QelFunctionNodeContent;
}

/** A decision node: evaluates the decision its loader finds under `key`. */
export interface QelSubDecisionNode extends QelNodeIdentity {
  type: 'decisionNode';
  content: QelDecisionNodeContent;
}

export interface QelDecisionTableNode extends QelNodeIdentity {
  type: 'decisionTableNode';
  content: QelDecisionTableContent;
}

export interface QelExpressionNode extends QelNodeIdentity {
  type: 'expressionNode';
  content: QelExpressionNodeContent;
}

export interface QelSwitchNode extends QelNodeIdentity {
  type: 'switchNode';
  content: QelSwitchNodeContent;
}

export interface QelCustomNode extends QelNodeIdentity {
  type: 'customNode';
  content: QelCustomNodeContent;
}

/** The content of input and output nodes. */
export interface QelSchemaContent {
  /**
   * A JSON Schema (draft 7) the node's value must satisfy: the schema itself or its JSON text;
   * null, blank text or text that does not parse means none.
   */
  schema?: object | boolean | string | null;
}

/** A function node's code: a module exporting `handler`, or the bare text of a version-1 script. */
export type QelFunctionNodeContent = QelFunctionContent | string;

export interface QelFunctionContent {
  source: string;
  /** Whether the input leaves out "$nodes" (default false). */
  omitNodes?: boolean;
}

/** Where a node reads its input, where its output goes, and whether it runs once per element. */
export interface QelTransformAttributes {
  /** An expression giving the node's input (default: the whole input). */
  inputField?: string | null;
  /** A dotted path under which the output is put (default: the output as it is). */
  outputPath?: string | null;
  /** "single" (default), or "loop": once per element of the input field's array. */
  executionMode?: QelExecutionMode;
  /** Whether the node's input is merged into its output (default false). */
  passThrough?: boolean;
}

export type QelExecutionMode = 'single' | 'loop';

export interface QelDecisionNodeContent extends QelTransformAttributes {
  /** The key the engine's loader finds the decision under. */
  key: string;
}

export interface QelExpressionNodeContent extends QelTransformAttributes {
  expressions: readonly QelExpression[];
}

/** One expression of an expression node: its value is put under `key` (a dotted path). */
export interface QelExpression {
  id: string;
  key: string;
  value: string;
}

/** "first": the first rule or statement that matches; "collect": all of them. */
export type QelHitPolicy = 'first' | 'collect';

export interface QelDecisionTableContent extends QelTransformAttributes {
  rules: readonly QelDecisionTableRule[];
  inputs: readonly QelDecisionTableInput[];
  outputs: readonly QelDecisionTableOutput[];
  hitPolicy: QelHitPolicy;
}

/**
 * One rule: a cell (a unary test for an input column, an expression for an output column) by
 * column id; "_id" and "_description" show in the trace.
 */
export type QelDecisionTableRule = { readonly [columnId: string]: string };

export interface QelDecisionTableInput {
  id: string;
  name: string;
  /** The expression whose value the column's cells test (none: the cells are expressions). */
  field?: string | null;
}

export interface QelDecisionTableOutput {
  id: string;
  name: string;
  /** The dotted path of the column's value in the output. */
  field: string;
}

export interface QelSwitchNodeContent {
  /** Default "first". */
  hitPolicy?: QelHitPolicy;
  statements: readonly QelSwitchStatement[];
}

/** One branch of a switch: taken when `condition` holds, along the edges whose sourceHandle is `id`. */
export interface QelSwitchStatement {
  id: string;
  condition: string;
}

export interface QelCustomNodeContent {
  /** Handed to the engine's customHandler, as `node.kind`. */
  kind: string;
  config: QelContext;
}

export interface QelDocumentEdge {
  id: string;
  sourceId: string;
  targetId: string;
  /** On an edge leaving a switch node: the id of the statement whose branch it carries. */
  sourceHandle?: string | null;
}

/**
 * One decision document, read once and shared by every decision made from it. Built from a
 * Buffer holding its JSON text, or from a plain object of the document's shape (there, undefined
 * counts as null and whole numbers as integers). Throws with code "InvalidArg" when the document
 * cannot be read: the reader's message, with line and column for a Buffer.
 */
export class QelDecisionContent {
  constructor(content: Buffer | QelDecisionDocument);
  /** The document as compact JSON text. */
  toBuffer(): Buffer;
}

/** The form of an evaluation's trace; `true` is "default", `false` and null are "none". */
export type QelTraceMode = 'none' | 'default' | 'string' | 'reference' | 'referenceString';

export interface QelEvaluateOptions {
  /** How deep decision nodes may nest, 0 to 255; 5 when left out. */
  maxDepth?: number;
  /** No trace when left out. */
  trace?: boolean | null | QelTraceMode;
}

/** The process-wide engine settings; the fields left out keep their values. */
export interface QelConfig {
  /** Whether node inputs carry "$nodes", the outputs of the nodes run so far (default true). */
  nodesInContext?: boolean;
  /** Time limit of function-node scripts, in milliseconds (default 5000). */
  functionTimeoutMillis?: number;
  /** Whether function nodes' HTTP requests may be signed (default true). */
  httpAuth?: boolean;
}

/** Changes the process-wide engine settings; a call that throws changes nothing. */
export function overrideConfig(config: QelConfig): void;

/** One node's entry in a trace. */
export interface QelNodeTrace {
  id: string;
  name: string;
  input: QelResult;
  output: QelResult;
  traceData: QelResult;
  performance?: string;
  order: number;
}

/** The trace of mode "default" (`true`): each node's entry, by node id. */
export type QelTrace = Record<string, QelNodeTrace>;

/**
 * The trace of mode "reference": the default trace with each repeated piece (a key, a long text,
 * an object met twice) stored once in "$refs" and written as "@" and its index where it occurs;
 * a text that begins with "@" gets a second one. "$refs" is left out when nothing repeats.
 */
export interface QelReferenceTrace {
  $refs?: QelValue[];
  $root: { [key: string]: QelValue };
}

/** The trace of each mode; "string" and "referenceString" give the JSON text of the other two. */
export interface QelTraceByMode {
  none: undefined;
  default: QelTrace;
  string: string;
  reference: QelReferenceTrace;
  referenceString: string;
}

/** What an evaluation resolves with. `T` is the trace, undefined when the evaluation did not trace. */
export type QelDecisionResponse<R = QelResult, T = QelTraceByMode[QelTraceMode]> = {
  /** Elapsed time, as text ("212.6µs"). */
  performance: string;
  result: R;
} & (undefined extends T ? { trace?: T } : { trace: T });

/** What the safe methods resolve with, instead of rejecting. */
export type QelSafeResult<T> = { success: true; data: T } | { success: false; error: QelError };

/** Evaluation options that ask for one trace mode. */
export type QelTracedOptions<Mode extends QelEvaluateOptions['trace']> = QelEvaluateOptions & { trace: Mode };

/** Evaluation options without a trace. */
export type QelUntracedOptions = QelEvaluateOptions & { trace?: false | null | 'none' };

type QelSettled<Safe extends boolean, T> = Safe extends true ? QelSafeResult<T> : T;

/**
 * The evaluation methods, with their arguments (`Lead`: the key, for the engine's) and what they
 * resolve with (`Safe`: a safe result instead of a rejection). The type argument is the result's
 * type, which the module takes on trust; the trace's type follows the options' trace mode.
 */
export interface QelEvaluateMethod<Lead extends unknown[], Safe extends boolean> {
  <R = QelResult>(
    ...args: [...Lead, context: QelContext, options?: QelUntracedOptions | null]
  ): Promise<QelSettled<Safe, QelDecisionResponse<R, undefined>>>;
  <R = QelResult>(
    ...args: [...Lead, context: QelContext, options: QelTracedOptions<true | 'default'>]
  ): Promise<QelSettled<Safe, QelDecisionResponse<R, QelTrace>>>;
  <R = QelResult>(
    ...args: [...Lead, context: QelContext, options: QelTracedOptions<'string' | 'referenceString'>]
  ): Promise<QelSettled<Safe, QelDecisionResponse<R, string>>>;
  <R = QelResult>(
    ...args: [...Lead, context: QelContext, options: QelTracedOptions<'reference'>]
  ): Promise<QelSettled<Safe, QelDecisionResponse<R, QelReferenceTrace>>>;
  <R = QelResult>(
    ...args: [...Lead, context: QelContext, options?: QelEvaluateOptions | null]
  ): Promise<QelSettled<Safe, QelDecisionResponse<R>>>;
}

/**
 * Resolves with a document for the key: a Buffer of its JSON text or a QelDecisionContent (a
 * plain object is refused: make it a QelDecisionContent); undefined or null when there is none.
 * It must return a promise (an async function does).
 */
export type QelLoader = (key: string) => Promise<Buffer | QelDecisionContent | null | undefined>;

/** A custom node's answer: `output` is required (null is a value), `traceData` optional. */
export interface QelEngineHandlerResponse {
  output: QelContext;
  traceData?: QelContext;
}

export type QelCustomHandler = (request: QelEngineHandlerRequest) => Promise<QelEngineHandlerResponse>;

export interface QelEngineOptions {
  loader?: QelLoader;
  customHandler?: QelCustomHandler;
}

/** A custom node's description, as its handler sees it. */
export interface QelDecisionNode {
  id: string;
  name: string;
  kind: string;
  config: QelValue;
}

/** The one argument of a custom handler. Made by the engine only. */
export class QelEngineHandlerRequest {
  private constructor();
  /** The node's input; a copy on every read. */
  input: QelValue;
  /** The node; a copy on every read. */
  node: QelDecisionNode;
  /**
   * The config value at a dot-separated path ("a.b.1"; "<" and ">" are an array's first and
   * last element; "\." a dot inside a key); a string is rendered as a template against the input.
   * Throws "Failed to find JSON path" when nothing is there.
   */
  getField(path: string): QelResult;
  /** As getField, without rendering. */
  getFieldRaw(path: string): QelResult;
}

/** A decision document bound to the engine that made it. Made by the engine only. */
export class QelDecision {
  private constructor();
  /** Evaluates the decision against the context. */
  evaluate: QelEvaluateMethod<[], false>;
  /** As evaluate, resolving with a safe result instead of rejecting. */
  safeEvaluate: QelEvaluateMethod<[], true>;
  /** Throws, with the error's JSON text as message, when the graph cannot be walked. */
  validate(): void;
}

export class QelEngine {
  constructor(options?: QelEngineOptions | null);
  createDecision(content: QelDecisionContent | Buffer | QelDecisionDocument): QelDecision;
  /** Lets the callbacks go: later loads and custom nodes fail. Safe to call more than once. */
  dispose(): void;
  /** Loads the key through the loader, then evaluates it. */
  evaluate: QelEvaluateMethod<[key: string], false>;
  getDecision(key: string): Promise<QelDecision>;
  /** As evaluate, resolving with a safe result instead of rejecting. */
  safeEvaluate: QelEvaluateMethod<[key: string], true>;
  safeGetDecision(key: string): Promise<QelSafeResult<QelDecision>>;
}
