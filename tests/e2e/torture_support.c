/* The target side of a c-torture `execute` program (torture.sh). The program's
   main is renamed torture_main on the command line; this main calls it and
   passes its result to exit. abort and exit store a code the harness reads
   (1 abort, 2 exit(0), 3 exit with another status) and stop at done(). */
#undef main

volatile unsigned char torture_code;

void done(void) {}

void abort(void)
{
  torture_code = 1;
  done();
  for (;;)
    ;
}

void exit(int status)
{
  torture_code = status == 0 ? 2 : 3;
  done();
  for (;;)
    ;
}

extern int torture_main(void);

void main(void)
{
  exit(torture_main());
}
