/* The smallest executable: GetVersion and the version reader are pointed at builds of it. */
int main(void)
{
    return 0;
}
