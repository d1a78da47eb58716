// Types of the qel module's exported surface.

/** A value as it crosses the module boundary: anything JSON can hold. */
export type QelValue = null | boolean | number | string | QelValue[] | { [key: string]: QelValue };

/**
 * A context handed to an expression or template. Numbers must be finite; object properties whose
 * value is undefined are left out; undefined elsewhere, bigints, symbols and functions are refused.
 */
export type QelContext = null | boolean | number | string | QelContext[] | {
  [key: string]: QelContext | undefined;
};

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

/**
 * One decision document, read once and shared by every decision made from it. Built from a
 * Buffer holding its JSON text, or from a plain object or array of the same shape (there,
 * undefined counts as null and whole numbers as integers). Throws with code "InvalidArg" when
 * the document cannot be read: the reader's message, with line and column for a Buffer.
 */
export class QelDecisionContent {
  constructor(content: Buffer | object);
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

export interface QelDecisionResponse {
  /** Elapsed time, as text ("212.6µs"). */
  performance: string;
  result: QelResult;
  /** By node id, when the evaluation traced. */
  trace?: Record<string, QelNodeTrace>;
}

/** What the safe methods resolve with, instead of rejecting. */
export type QelSafeResult<T> = { success: true; data: T } | { success: false; error: QelError };

/**
 * Resolves with a document for the key: a Buffer of its JSON text or a QelDecisionContent;
 * undefined or null when there is none. It must return a promise (an async function does).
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
  evaluate(context: QelContext, options?: QelEvaluateOptions | null): Promise<QelDecisionResponse>;
  safeEvaluate(
    context: QelContext,
    options?: QelEvaluateOptions | null,
  ): Promise<QelSafeResult<QelDecisionResponse>>;
  /** Throws, with the error's JSON text as message, when the graph cannot be walked. */
  validate(): void;
}

export class QelEngine {
  constructor(options?: QelEngineOptions | null);
  createDecision(content: QelDecisionContent | Buffer | object): QelDecision;
  /** Lets the callbacks go: later loads and custom nodes fail. Safe to call more than once. */
  dispose(): void;
  /** Loads the key through the loader, then evaluates it. */
  evaluate(key: string, context: QelContext, options?: QelEvaluateOptions | null): Promise<QelDecisionResponse>;
  getDecision(key: string): Promise<QelDecision>;
  safeEvaluate(
    key: string,
    context: QelContext,
    options?: QelEvaluateOptions | null,
  ): Promise<QelSafeResult<QelDecisionResponse>>;
  safeGetDecision(key: string): Promise<QelSafeResult<QelDecision>>;
}
