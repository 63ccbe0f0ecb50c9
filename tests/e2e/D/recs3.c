/* Rows of a two-dimensional byte array: a store to one element of a row
 * writes that element alone, through constant and variable columns, and a
 * pointer to a whole row steps by rows. */
#include "e2e.h"

unsigned char recs[40][3];
i16 grid[5][4];

void main(void)
{
  u8 i, j;
  unsigned char (*row)[3];
  unsigned char *cell;
  for (i = 0; i < 40; i++) {
    recs[i][0] = 0x11;
    recs[i][1] = 0x22;
    recs[i][2] = 0x33;
  }
  for (i = 0; i < 40; i += 3) recs[i][0] = i;
  for (i = 1; i < 40; i += 5) recs[i][2] = (u8)(i + 0x80);
  for (i = 2; i < 40; i += 7)
    for (j = 1; j < 2; j++) recs[i][j] = (u8)(0x40 + i);
  for (i = 0; i < 40; i++) {
    CHECK8(recs[i][0]);
    CHECK8(recs[i][1]);
    CHECK8(recs[i][2]);
  }
  row = &recs[10];
  row[1][1] = 0xA5;
  (*row)[2] = 0x5A;
  cell = recs[20];
  cell[1] = 0x77;
  row++;
  CHECK8(row[0][1]);
  CHECK8(recs[10][2]);
  CHECK8(recs[20][1]);
  CHECK8(recs[20][0]);
  CHECK8(recs[20][2]);
  for (i = 0; i < 5; i++)
    for (j = 0; j < 4; j++) grid[i][j] = (i16)(i * 100 - j);
  grid[2][0] = -1;
  CHECK16(grid[1][3]);
  CHECK16(grid[2][0]);
  CHECK16(grid[2][1]);
  CHECK16(grid[1][3] + grid[3][0]);
  done();
}
