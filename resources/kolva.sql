-- kolva: the demo database, a small company. Made on the first start by the SQLite backend.

CREATE TABLE dept (
    deptno   INTEGER PRIMARY KEY,
    dname    VARCHAR(14) NOT NULL UNIQUE,
    loc      VARCHAR(13),
    budget   DECIMAL(12,2) DEFAULT 0
);

CREATE TABLE emp (
    empno    INTEGER PRIMARY KEY,
    ename    VARCHAR(30) NOT NULL COLLATE NOCASE,
    job      VARCHAR(12) DEFAULT 'CLERK',
    mgr      INTEGER REFERENCES emp (empno),
    hiredate DATE DEFAULT CURRENT_DATE,
    sal      DECIMAL(7,2) CHECK (sal >= 0),
    comm     DECIMAL(7,2),
    deptno   INTEGER NOT NULL REFERENCES dept (deptno) ON DELETE RESTRICT,
    email    TEXT
);
CREATE INDEX emp_deptno_idx ON emp (deptno);
CREATE INDEX emp_ename_idx ON emp (ename, job);
CREATE UNIQUE INDEX emp_email_idx ON emp (email) WHERE email IS NOT NULL;

-- Pay grades by salary band; keyed by grade alone, so it needs no rowid.
CREATE TABLE salgrade (
    grade    INTEGER PRIMARY KEY,
    losal    DECIMAL(7,2) NOT NULL,
    hisal    DECIMAL(7,2) NOT NULL
) WITHOUT ROWID;

-- Numbers are never reused, even after the newest entry is deleted.
CREATE TABLE audit_log (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    happened_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    empno       INTEGER REFERENCES emp (empno) ON DELETE SET NULL,
    note        TEXT
);

-- A name that must be quoted in SQL: mixed case and a space.
CREATE TABLE "Project Assignments" (
    empno      INTEGER NOT NULL REFERENCES emp (empno) ON DELETE CASCADE,
    "Project"  TEXT NOT NULL,
    role       TEXT DEFAULT NULL,
    hours      REAL DEFAULT 0.0,
    started    DATE,
    PRIMARY KEY (empno, "Project")
);

INSERT INTO dept (deptno, dname, loc, budget) VALUES
    (10, 'ACCOUNTING', 'NEW YORK', 250000.00),
    (20, 'RESEARCH', 'DALLAS', 480000.50),
    (30, 'SALES', 'CHICAGO', 310000.00),
    (40, 'OPERATIONS', 'BOSTON', NULL),
    (50, 'ENTWICKLUNG', 'MÜNCHEN', 199999.99),
    (60, 'LOGISTIQUE', 'SÃO PAULO', 87500.25);

INSERT INTO emp (empno, ename, job, mgr, hiredate, sal, comm, deptno, email) VALUES
    (7839, 'KING', 'PRESIDENT', NULL, '1981-11-17', 5000.00, NULL, 10, 'king@kolva.example'),
    (7698, 'BLAKE', 'MANAGER', 7839, '1981-05-01', 2850.00, NULL, 30, 'blake@kolva.example'),
    (7782, 'CLARK', 'MANAGER', 7839, '1981-06-09', 2450.00, NULL, 10, 'clark@kolva.example'),
    (7566, 'JONES', 'MANAGER', 7839, '1981-04-02', 2975.00, NULL, 20, 'jones@kolva.example'),
    (7788, 'SCOTT', 'ANALYST', 7566, '1987-04-19', 3000.00, NULL, 20, NULL),
    (7902, 'FORD', 'ANALYST', 7566, '1981-12-03', 3000.00, NULL, 20, 'ford@kolva.example'),
    (7369, 'SMITH', 'CLERK', 7902, '1980-12-17', 800.00, NULL, 20, NULL),
    (7499, 'ALLEN', 'SALESMAN', 7698, '1981-02-20', 1600.00, 300.00, 30, 'allen@kolva.example'),
    (7521, 'WARD', 'SALESMAN', 7698, '1981-02-22', 1250.00, 500.00, 30, NULL),
    (7654, 'MARTIN', 'SALESMAN', 7698, '1981-09-28', 1250.00, 1400.00, 30, NULL),
    (7844, 'TURNER', 'SALESMAN', 7698, '1981-09-08', 1500.00, 0.00, 30, 'turner@kolva.example'),
    (7876, 'ADAMS', 'CLERK', 7788, '1987-05-23', 1100.00, NULL, 20, NULL),
    (7900, 'JAMES', 'CLERK', 7698, '1981-12-03', 950.00, NULL, 30, NULL),
    (7934, 'MILLER', 'CLERK', 7782, '1982-01-23', 1300.00, NULL, 10, 'miller@kolva.example'),
    (8001, 'Jürgen Größ', 'MANAGER', 7839, '1995-03-01', 4100.00, NULL, 50, 'juergen@kolva.example'),
    (8002, 'Zoë Ångström', 'ENGINEER', 8001, '1996-07-15', 3550.50, NULL, 50, 'zoe@kolva.example'),
    (8003, 'Łukasz Żółkiewski', 'ENGINEER', 8001, '1998-10-01', 3325.75, NULL, 50, NULL),
    (8004, 'Søren Kierkegård', 'ENGINEER', 8001, '2001-01-08', 3100.00, NULL, 50, 'soren@kolva.example'),
    (8005, 'José Núñez', 'MANAGER', 7839, '2003-04-22', 3900.00, NULL, 60, 'jose@kolva.example'),
    (8006, 'Françoise Lefèvre', 'CLERK', 8005, '2004-09-13', 1850.00, NULL, 60, NULL),
    (8007, 'Ægir Þórsson', 'CLERK', 8005, '2006-02-28', 1725.25, NULL, 60, 'aegir@kolva.example'),
    (8008, 'Μαρία Παπαδοπούλου', 'ANALYST', 7566, '2008-06-30', 3200.00, NULL, 20, NULL),
    (8009, 'Иван Петров', 'ANALYST', 7566, '2010-11-11', 3150.00, NULL, 20, 'ivan@kolva.example'),
    (8010, '山田 太郎', 'SALESMAN', 7698, '2012-05-05', 1400.00, 250.00, 30, NULL),
    (8011, 'Çağla Öztürk', 'SALESMAN', 7698, '2014-08-19', 1450.00, 125.50, 30, 'cagla@kolva.example'),
    (8012, 'Ines Müller-Lüdenscheidt', 'CLERK', 7782, '2016-01-04', 1200.00, NULL, 10, NULL),
    (8013, 'O''Brien', 'CLERK', 7782, '2018-03-12', 1150.00, NULL, 10, 'obrien@kolva.example'),
    (8014, 'Nguyễn Văn An', 'ENGINEER', 8001, '2020-10-26', 2980.00, NULL, 50, NULL),
    (8015, 'Aisha Al-Farsi', 'OPERATOR', NULL, NULL, NULL, NULL, 40, NULL);
-- Job and hire date from their defaults.
INSERT INTO emp (empno, ename, mgr, sal, deptno) VALUES (8016, 'Pedro Alvarez', 8005, 1300.00, 60);

INSERT INTO salgrade (grade, losal, hisal) VALUES
    (1, 700.00, 1200.00),
    (2, 1200.01, 1400.00),
    (3, 1400.01, 2000.00),
    (4, 2000.01, 3000.00),
    (5, 3000.01, 9999.99);

INSERT INTO audit_log (happened_at, empno, note) VALUES
    ('2024-01-15 09:12:00', 8001, 'salary review'),
    ('2024-02-01 14:30:00', 8016, 'hired'),
    ('2024-03-10 08:05:00', 7788, 'transfer request'),
    ('2024-03-11 17:45:00', NULL, 'backup checked');

INSERT INTO "Project Assignments" (empno, "Project", role, hours, started) VALUES
    (8001, 'Nordlicht', 'lead', 120.5, '2023-09-01'),
    (8002, 'Nordlicht', 'developer', 310.0, '2023-09-01'),
    (8003, 'Nordlicht', NULL, 95.25, '2023-10-15'),
    (8004, 'Brücke', 'developer', 200.0, '2024-01-08'),
    (7902, 'Brücke', 'reviewer', 12.0, NULL),
    (8005, 'Ruta del Sol', 'lead', 44.0, '2024-02-19');

CREATE VIEW emp_dept AS
    SELECT e.empno, e.ename, e.job, e.hiredate, e.sal, e.comm, d.deptno, d.dname, d.loc
    FROM emp AS e JOIN dept AS d ON d.deptno = e.deptno;

CREATE VIEW "Dept Payroll" AS
    SELECT d.dname, count(e.empno) AS headcount, sum(e.sal) AS total_sal
    FROM dept AS d LEFT JOIN emp AS e ON e.deptno = d.deptno
    GROUP BY d.deptno, d.dname;
