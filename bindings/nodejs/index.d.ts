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
