// Links every object of the core library on its own (see CMakeLists.txt):
// the build fails here when a core file needs the widget libraries.
int main()
{
    return 0;
}
