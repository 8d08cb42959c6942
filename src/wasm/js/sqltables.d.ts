// sqltables: the tables that SQL text reads and writes, found from the text alone.

/** Loads the WebAssembly module once; every other call needs it loaded. */
export function init(): Promise<void>;

/** The table list of a select statement, each line ended by CR LF. */
export function getTables(sql: string): string;
export function getTables(sql: Uint8Array): Uint8Array;

/** The lines of getTables(sql), without their line ends. */
export function tables(sql: string | Uint8Array): string[];

export type Role = 'read' | 'write' | 'ddl';
export type Kind = 'table' | 'cte' | 'function' | 'variable' | 'path' | 'location';

export interface Reference {
  statement: number;
  role: Role;
  kind: Kind;
  /** As written, quotes kept, blanks and comments around dots removed. */
  name: string;
  parts: string[];
  alias: string | null;
  /** UTF-16 code units for a string, bytes for a Uint8Array. */
  offset: number;
  length: number;
  depth: number;
  clause: string;
}

export interface Statement {
  offset: number;
  length: number;
  kind: string;
  ctes: { name: string; offset: number }[];
}

export interface Diagnostic {
  offset: number;
  message: string;
}

export interface ScriptReferences {
  statements: Statement[];
  references: Reference[];
  diagnostics: Diagnostic[];
}

/** Every table reference of a script of any statements. */
export function references(sql: string | Uint8Array): ScriptReferences;
