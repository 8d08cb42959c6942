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
  /** Kind "table": its parts folded and qualified (options); else null. */
  qualified: string[] | null;
  temporary: boolean;
}

export interface Statement {
  offset: number;
  length: number;
  kind: string;
  ctes: { name: string; offset: number }[];
  /** The defaults in force at the statement, null when absent. */
  database: string | null;
  schema: string | null;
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

export type Dialect =
  | 'generic' | 'postgres' | 'redshift' | 'snowflake' | 'oracle' | 'db2'
  | 'mysql' | 'mariadb' | 'tsql' | 'bigquery' | 'spark' | 'databricks'
  | 'trino' | 'hive' | 'duckdb' | 'sqlite';

export interface NameOptions {
  /** How names fold and how many levels they have (default: generic). */
  dialect?: Dialect;
  /** The database (catalog, project) in force when the script begins. */
  database?: string | null;
  /** The schema (dataset) in force when the script begins. */
  schema?: string | null;
  /** Fold every part so, quoted or not, whatever the dialect. */
  fold?: 'lower' | 'upper' | 'written' | null;
}

/** Every table reference of a script of any statements. */
export function references(sql: string | Uint8Array, options?: NameOptions): ScriptReferences;
